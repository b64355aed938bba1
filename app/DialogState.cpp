#include "DialogState.h"

#include "platform/NativePath.h"

#include <QSettings>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Whether path holds anything but a regular file (or a link to one); nothing there is fine.
bool HoldsSomethingElse(const QString& path)
{
    struct stat info {};
    if (::stat(NativeFromPath(path.toStdU16String()).c_str(), &info) != 0)
        return errno != ENOENT; // a link loop, a path through a file, no access
    return !S_ISREG(info.st_mode);
}

} // namespace

void GuardDialogState()
{
    static bool moved = false;
    if (moved)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const char* name : {"/QtProject.conf", "/QtProject.conf.lock"}) {
        if (HoldsSomethingElse(folder + QLatin1String(name))) {
            // Below a device no folder can exist or be made: every read finds nothing at once
            // and every write fails at once, whoever runs the viewer.
            for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
                QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
            moved = true;
            return;
        }
    }
}
