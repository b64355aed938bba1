#include "SingleInstance.h"

#include "core/HandOff.h"
#include "core/ShownText.h"

#include "app/CommandLine.h"
#include "platform/LocalSocket.h"
#include "platform/NativePath.h"
#include "platform/UserRuntimeFolder.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>
#include <utility>

std::unique_ptr<TInstanceMutex> InstanceMutex;
TCopyDataStruct HandOffRecord;

namespace {

using Clock = std::chrono::steady_clock;

// How often a second start looks again for the running viewer's socket.
constexpr auto RetryInterval = std::chrono::milliseconds(25);

bool ShowsItself = false;
int EarlyListener = -1;
std::optional<TInstancePlace> Place;

const std::optional<TInstancePlace>& PlaceOfThisSession(std::string* error = nullptr)
{
    if (!Place)
        Place = InstancePlace(SessionPlaceInputs(), InstanceMutexName, WindowSocketStem(WindowClassName, ApplicationTitle),
                              error);
    return Place;
}

void Say(const std::string& text)
{
    std::fprintf(stderr, "TileSetViewer: %s\n", EscapedForTerminal(text).c_str()); // it names files
}

// The running viewer has a current folder of its own: a relative path would name another
// file there, or none. Joined as text only: the name need not be valid UTF-8, and "..", which
// may follow a link, is left for the file system.
std::u16string AbsolutePath(const QString& argument)
{
    return ::AbsolutePath(argument.toStdU16String());
}

void BecomeFirstInstance()
{
    // Listen at once, so that starts from here on queue up instead of finding nothing.
    EarlyListener = ListenAt(Place->SocketPath, true);
}

enum class THandOff { Delivered, BecameFirst, ShowItself };

// Delivers the record to the running viewer. Without a socket to connect to it looks again
// until HandOffWaitMs have passed, taking the mutex itself if the viewer ends meanwhile.
THandOff HandOff(const std::vector<uint8_t>& message, std::string& why)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(HandOffWaitMs);
    for (;;) {
        const auto ackDeadline = Clock::now() + std::chrono::milliseconds(HandOffWaitMs);
        switch (SendAndWaitForReply(Place->SocketPath, message, ackDeadline)) {
        case TSendOutcome::Replied:
            return THandOff::Delivered;
        case TSendOutcome::NoAcknowledgement:
            why = "the running viewer did not answer within " + std::to_string(HandOffWaitMs / 1000) + " s";
            return THandOff::ShowItself;
        case TSendOutcome::Abandoned:
            // The viewer took the file and ended before it was open: start over.
            deadline = Clock::now() + std::chrono::milliseconds(HandOffWaitMs);
            [[fallthrough]];
        case TSendOutcome::NoListener:
        case TSendOutcome::Dropped:
            if (InstanceMutex->TryOwn())
                return THandOff::BecameFirst;
            if (Clock::now() >= deadline) {
                why = "found no running viewer listening at " + Place->SocketPath + " within " +
                      std::to_string(HandOffWaitMs / 1000) + " s";
                return THandOff::ShowItself;
            }
            std::this_thread::sleep_for(RetryInterval);
            break;
        }
    }
}

} // namespace

QString InstanceSocketPath()
{
    const std::optional<TInstancePlace>& place = PlaceOfThisSession();
    return place ? QString::fromStdString(place->SocketPath) : QString();
}

bool ListensForHandOffs()
{
    return !ShowsItself;
}

int TakeEarlyListener()
{
    return std::exchange(EarlyListener, -1);
}

void CheckSingleInstance(const QStringList& arguments)
{
    std::string error;
    if (!PlaceOfThisSession(&error)) {
        Say(error + "; this viewer runs without the one-viewer rule");
        return;
    }
    TInstanceMutex::TOutcome outcome = TInstanceMutex::TOutcome::Failed;
    InstanceMutex = TInstanceMutex::Create(Place->Folder, Place->LockName, outcome);
    if (outcome == TInstanceMutex::TOutcome::Created)
        BecomeFirstInstance();
    if (outcome == TInstanceMutex::TOutcome::Failed)
        Say("cannot take the lock in " + Place->Folder + "; this viewer runs without the one-viewer rule");
    if (outcome != TInstanceMutex::TOutcome::AlreadyExists)
        return; // the first instance, with or without a mutex

    if (!arguments.isEmpty() && NamesExistingFile(arguments.first())) {
        HandOffRecord = MakeCopyData(AbsolutePath(arguments.first()));
        std::string why;
        if (HandOffRecord.cbData > MaxCopyDataBytes) {
            why = "the path is too long to hand to the running viewer";
        } else {
            switch (HandOff(EncodeCopyData(HandOffRecord), why)) {
            case THandOff::Delivered:
                break;
            case THandOff::BecameFirst:
                BecomeFirstInstance();
                return;
            case THandOff::ShowItself:
                break;
            }
        }
        if (!why.empty()) {
            Say(why + "; showing " + NativeFromPath(arguments.first().toStdU16String()) + " in a window of its own");
            CloseInstanceMutex();
            ShowsItself = true;
            return;
        }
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
    return QString::fromStdU16String(::HandOffPath(record, [](std::u16string_view path) { return IsExistingFile(path); }));
}
