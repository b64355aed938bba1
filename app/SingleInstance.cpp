#include "SingleInstance.h"

#include "app/CommandLine.h"
#include "platform/LocalSocket.h"
#include "platform/UserRuntimeFolder.h"

#include <QFileInfo>

#include <cstdlib>

std::unique_ptr<TInstanceMutex> InstanceMutex;
TCopyDataStruct HandOffRecord;

QString InstanceSocketPath()
{
    const std::optional<std::string> folder = UserRuntimeFolder();
    if (!folder)
        return {};
    return QString::fromStdString(WindowSocketPath(*folder, WindowClassName, ApplicationTitle));
}

void CheckSingleInstance(const QStringList& arguments)
{
    TInstanceMutex::TOutcome outcome = TInstanceMutex::TOutcome::Failed;
    if (const std::optional<std::string> folder = UserRuntimeFolder())
        InstanceMutex = TInstanceMutex::Create(*folder, InstanceMutexName, outcome);
    if (outcome != TInstanceMutex::TOutcome::AlreadyExists)
        return; // the first instance, with or without a mutex

    if (!arguments.isEmpty() && NamesExistingFile(arguments.first())) {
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
}

QString HandOffPath(const TCopyDataStruct& record)
{
    return QString::fromStdU16String(TrimToPath(ReceivedText(record)));
}
