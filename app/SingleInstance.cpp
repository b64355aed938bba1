#include "SingleInstance.h"

#include "platform/LocalSocket.h"
#include "platform/UserRuntimeFolder.h"

#include <QFileInfo>

#include <cstdlib>

std::unique_ptr<TInstanceMutex> InstanceMutex;
TCopyDataStruct HandOffRecord;

namespace {

bool OwnsMutex = false;

// A first argument that names an existing file that is not a folder.
bool NamesAFile(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return false;
    const QFileInfo file(arguments.first());
    return file.exists() && !file.isDir();
}

} // namespace

QString InstanceSocketPath()
{
    const std::optional<std::string> folder = UserRuntimeFolder();
    if (!folder)
        return {};
    return QString::fromStdString(WindowSocketPath(*folder, WindowClassName, ApplicationTitle));
}

bool OwnsInstanceMutex()
{
    return OwnsMutex;
}

void CheckSingleInstance(const QStringList& arguments)
{
    TInstanceMutex::TOutcome outcome = TInstanceMutex::TOutcome::Failed;
    if (const std::optional<std::string> folder = UserRuntimeFolder())
        InstanceMutex = TInstanceMutex::Create(*folder, InstanceMutexName, outcome);
    OwnsMutex = outcome == TInstanceMutex::TOutcome::Created;
    if (outcome != TInstanceMutex::TOutcome::AlreadyExists)
        return; // the first instance, with or without a mutex

    if (NamesAFile(arguments)) {
        // The running viewer has a current folder of its own: a relative path would name
        // another file there, or none.
        const QString path = QFileInfo(arguments.first()).absoluteFilePath();
        HandOffRecord = MakeCopyData(path.toStdU16String());
        SendAndWaitForReply(InstanceSocketPath().toStdString(), EncodeCopyData(HandOffRecord));
    }
    CloseInstanceMutex();
    std::exit(0);
}

void CloseInstanceMutex()
{
    InstanceMutex.reset();
    OwnsMutex = false;
}

QString HandOffPath(const TCopyDataStruct& record)
{
    return QString::fromStdU16String(TrimToPath(ReceivedText(record)));
}
