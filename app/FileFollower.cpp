#include "FileFollower.h"

#include "platform/NativePath.h"

#include <QFileInfo>

#include <sys/stat.h>

TFileFollower::TFileFollower(QObject* parent) : QObject(parent)
{
    FSettle.setSingleShot(true);
    connect(&FSettle, &QTimer::timeout, this, [this] {
        FBurst.invalidate();
        if (FWritten || FingerprintOf(FPath) != FSeen)
            emit Changed();
    });
    FPoll.setInterval(Poll);
    connect(&FPoll, &QTimer::timeout, this, [this] {
        Rewatch();
        if (!FSettle.isActive() && FingerprintOf(FPath) != FSeen)
            Noticed(false);
    });
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, [this] { Noticed(true); });
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { Noticed(false); });
}

void TFileFollower::Follow(const QString& path)
{
    FSettle.stop();
    FPoll.stop();
    FBurst.invalidate();
    if (!FWatcher.files().isEmpty())
        FWatcher.removePaths(FWatcher.files());
    if (!FWatcher.directories().isEmpty())
        FWatcher.removePaths(FWatcher.directories());
    FPath = path;
    if (path.isEmpty())
        return;
    Rewatch();
    SeenAs(Snapshot());
    FPoll.start();
}

TFileFollower::TFingerprint TFileFollower::Snapshot()
{
    FWritten = false;
    return FingerprintOf(FPath);
}

void TFileFollower::SeenAs(const TFingerprint& snapshot)
{
    FSeen = snapshot;
    // A change that landed while the reader read is told now, not taken as seen.
    if (!FPath.isEmpty() && (FWritten || FingerprintOf(FPath) != FSeen))
        Noticed(false);
}

void TFileFollower::Rewatch()
{
    // The folder too: a file replaced by a rename is a new file there, which a watch on the
    // old one never sees. Either watch ends with what it was set on (removed, renamed over).
    const QString folder = QFileInfo(FPath).path();
    if (!FWatcher.directories().contains(folder) && QFileInfo(folder).isDir())
        FWatcher.addPath(folder);
    if (!FWatcher.files().contains(FPath) && QFileInfo(FPath).isFile())
        FWatcher.addPath(FPath);
}

void TFileFollower::Noticed(bool ofTheFile)
{
    Rewatch();
    if (ofTheFile)
        FWritten = true;
    // Other files of the folder changing leave this one as it was.
    if (!FWritten && FingerprintOf(FPath) == FSeen && !FSettle.isActive())
        return;
    if (!FBurst.isValid())
        FBurst.start();
    if (FBurst.elapsed() < Longest - Settle)
        FSettle.start(Settle); // again from now: the burst may not be over
    else if (!FSettle.isActive())
        FSettle.start(0);
}

TFileFollower::TFingerprint TFileFollower::FingerprintOf(const QString& path)
{
    struct stat s {};
    if (path.isEmpty() || ::stat(NativeFromPath(path.toStdU16String()).c_str(), &s) != 0)
        return {};
    return {static_cast<long long>(s.st_dev),          static_cast<long long>(s.st_ino),
            static_cast<long long>(s.st_size),         static_cast<long long>(s.st_mtim.tv_sec),
            static_cast<long long>(s.st_mtim.tv_nsec), static_cast<long long>(s.st_ctim.tv_sec),
            static_cast<long long>(s.st_ctim.tv_nsec) ^ static_cast<long long>(s.st_mode) << 32};
}
