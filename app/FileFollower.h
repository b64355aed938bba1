#pragma once

// Follows one file on disk: tells when it has changed, whether written in place or replaced
// by a rename (as many editors and tools save), once for a burst of changes. What a reader
// has seen is the file as it was when that reader began, so a change that lands while it
// reads is told afterwards. It never opens the file: a pipe or a device put in its place
// cannot hold it up.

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
    // at most Longest ms. Every Poll ms the file is looked at even without a word from the
    // system, which says nothing once the folder itself was removed and made again.
    static constexpr int Settle = 200;
    static constexpr int Longest = 1000;
    static constexpr int Poll = 500;

    // Identity, size and times of the file; all zero when there is none.
    using TFingerprint = std::array<long long, 7>;

    explicit TFileFollower(QObject* parent = nullptr);

    // Follows path from now on, taking the file as it is now as seen; an empty path follows
    // nothing.
    void Follow(const QString& path);
    // The file as it is now, to be handed to SeenAs once what was read from then is on show.
    TFingerprint Snapshot();
    // Takes the file as it was at snapshot as seen: any change since is told.
    void SeenAs(const TFingerprint& snapshot);
    const QString& Path() const { return FPath; }
    // The system has told of a write to the file since the last snapshot.
    bool WriteNoticed() const { return FWritten; }
    static TFingerprint FingerprintOf(const QString& path);

signals:
    // The file differs from what was last seen: its content, its size or the file itself
    // (replaced), or it has gone or come back.
    void Changed();

private:
    void Rewatch();
    void Noticed(bool ofTheFile);

    QFileSystemWatcher FWatcher;
    QTimer FSettle;
    QTimer FPoll;
    QElapsedTimer FBurst;
    QString FPath;
    TFingerprint FSeen{};
    // The system told of a write to the file since the last snapshot: a rewrite within one
    // tick of the clock at the same size leaves the fingerprint as it was.
    bool FWritten = false;
};
