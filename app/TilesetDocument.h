#pragma once

// The tileset on show and its file: the one open that File > Open, a drop, a second start,
// the recent files, next and previous and the reload all go through. It loads and draws into
// a value of its own and swaps it in only when the open succeeds, so a failure leaves what is
// on show as it was; the window shows each new value when told (Shown).

#include "tileset/TilesetOnShow.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// What each open was given and how it ended, for diagnosing a user's report and for the
// tests of the hand-off between processes; off unless QT_LOGGING_RULES turns it on
// ("tarnix.viewer.open.info=true").
Q_DECLARE_LOGGING_CATEGORY(lcOpenLevel)

// A box's detail about a file that failed to open: its name and, where the system refused it,
// the system's own reason ("No such file or directory").
QString OpenFailureDetail(const QString& path);

class TTilesetDocument : public QObject {
    Q_OBJECT

public:
    // Where an open that fails tells why: a box, or, for a reload in the background, a sink.
    using TFailureSink = std::function<void(const QString&)>;

    // boxParent: the parent of the boxes an open puts up.
    explicit TTilesetDocument(QWidget& boxParent);

    // The tileset on show (null before the first open), and its file as an absolute path.
    std::shared_ptr<const TTilesetOnShow> OnShow() const { return FOnShow; }
    QString CurrentFile() const { return FCurrent; }
    // Where the Open dialog starts: the folder of the last file opened (empty before).
    QString OpenFolder() const { return FOpenFolder; }

    // Loads, draws and puts on show the tileset at path, or tells in a message box why it
    // cannot; with sink set, a failure (a damaged file too) is handed there instead and what
    // is on show stays. True when the file is on show afterwards. Safe to run from inside a
    // modal loop of an earlier open (its message box) or of the Open dialog.
    bool Open(const QString& path, const TFailureSink& sink = {});

signals:
    // A new tileset is on show, opened from path, before any box about its damage.
    void Shown(const QString& path);

private:
    QWidget& FBoxParent;
    std::shared_ptr<const TTilesetOnShow> FOnShow;
    QString FCurrent;
    QString FOpenFolder;
};
