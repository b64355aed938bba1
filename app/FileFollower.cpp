#include "FileFollower.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

TFileFollower::TFileFollower(QObject* parent) : QObject(parent)
{
    FSettle.setSingleShot(true);
    connect(&FSettle, &QTimer::timeout, this, [this] {
        FBurst.invalidate();
        if (FingerprintOf(FPath) != FSeen)
            emit Changed();
    });
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, &TFileFollower::Noticed);
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, &TFileFollower::Noticed);
}

void TFileFollower::Follow(const QString& path)
{
    FSettle.stop();
    FBurst.invalidate();
    if (!FWatcher.files().isEmpty())
        FWatcher.removePaths(FWatcher.files());
    if (!FWatcher.directories().isEmpty())
        FWatcher.removePaths(FWatcher.directories());
    FPath = path;
    if (path.isEmpty())
        return;
    // The folder too: a file replaced by a rename is a new file there, which a watch on the
    // old one never sees.
    FWatcher.addPath(QFileInfo(path).absolutePath());
    Rewatch();
    Seen();
}

void TFileFollower::Seen()
{
    FSeen = FingerprintOf(FPath);
}

void TFileFollower::Rewatch()
{
    // A watch ends with the file it was set on (removed, or renamed over).
    if (!FWatcher.files().contains(FPath) && QFileInfo::exists(FPath))
        FWatcher.addPath(FPath);
}

void TFileFollower::Noticed()
{
    Rewatch();
    // Other files of the folder changing leave this one as it was.
    if (FingerprintOf(FPath) == FSeen && !FSettle.isActive())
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
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &s) != 0)
        return {};
    return {static_cast<long long>(s.st_dev),          static_cast<long long>(s.st_ino),
            static_cast<long long>(s.st_size),         static_cast<long long>(s.st_mtim.tv_sec),
            static_cast<long long>(s.st_mtim.tv_nsec), static_cast<long long>(s.st_ctim.tv_nsec)};
}
