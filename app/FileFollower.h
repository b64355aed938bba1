#pragma once

// Follows one file on disk: tells when it has changed, whether written in place or replaced
// by a rename (as many editors and tools save), once for a burst of changes.

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

class TFileFollower : public QObject {
    Q_OBJECT

public:
    // Changes less than Settle ms apart make one burst; a burst that goes on is told after
    // at most Longest ms.
    static constexpr int Settle = 200;
    static constexpr int Longest = 1000;

    explicit TFileFollower(QObject* parent = nullptr);

    // Follows path from now on, taking the file as it is now as seen; an empty path follows
    // nothing.
    void Follow(const QString& path);
    // Takes the file as it is now as seen, so that only a later change is told.
    void Seen();
    const QString& Path() const { return FPath; }

signals:
    // The file differs from what was last seen: its content, its size or the file itself
    // (replaced), or it has gone or come back.
    void Changed();

private:
    // Identity, size and times of the file; all zero when there is none.
    using TFingerprint = std::array<long long, 6>;
    static TFingerprint FingerprintOf(const QString& path);
    void Rewatch();
    void Noticed();

    QFileSystemWatcher FWatcher;
    QTimer FSettle;
    QElapsedTimer FBurst;
    QString FPath;
    TFingerprint FSeen{};
};
