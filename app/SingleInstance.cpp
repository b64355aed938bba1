#include "SingleInstance.h"

#include "core/HandOff.h"
#include "core/ShownText.h"

#include "app/CommandLine.h"
#include "platform/LocalSocket.h"
#include "platform/NativePath.h"
#include "platform/UserRuntimeFolder.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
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

// A name as a terminal may show it: control characters, bidirectional controls, bytes that
// are not UTF-8 and the backslash itself escaped, so that a name can neither steer the
// terminal nor read as another name.
std::string ForTerminal(const QString& name)
{
    static const char Hex[] = "0123456789abcdef";
    const std::string native = NativeFromPath(name.toStdU16String());
    std::string_view bytes = native;
    std::string shown;
    while (!bytes.empty()) {
        char32_t c = 0;
        const size_t length = DecodeOne(bytes, c);
        if (length == 0 || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            const auto byte = static_cast<uint8_t>(bytes[0]);
            shown += "\\x";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 15];
            bytes.remove_prefix(1);
            continue;
        }
        const bool bidi = c == 0x061C || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
                          (c >= 0x2066 && c <= 0x2069);
        if (bidi) {
            char code[16];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
            shown += code;
        } else if (c == '\\') {
            shown += "\\\\";
        } else {
            shown.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return shown;
}

// Why a first argument names no file a viewer would open, in the system's words.
std::string WhyNotAFile(const QString& argument)
{
    struct stat st {};
    if (::stat(NativeFromPath(argument.toStdU16String()).c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "it is a folder, not a file";
    return "it is not a regular file";
}

// The token the desktop gave this start for the window it would have shown: the running
// viewer's window comes forward with it instead. A Wayland session's own kind first.
std::string ActivationTokenOfThisStart()
{
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    for (const char* name : {wayland ? "XDG_ACTIVATION_TOKEN" : "DESKTOP_STARTUP_ID",
                             wayland ? "DESKTOP_STARTUP_ID" : "XDG_ACTIVATION_TOKEN"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

void BecomeFirstInstance()
{
    // Listen at once, so that starts from here on queue up instead of finding nothing.
    EarlyListener = ListenAt(Place->SocketPath, true);
}

enum class THandOff { Delivered, BecameFirst, ShowItself, NotOpened };

// Delivers the record to the running viewer. Without a socket to connect to it looks again
// until HandOffWaitMs have passed, taking the mutex itself if the viewer ends meanwhile.
THandOff HandOff(const std::vector<uint8_t>& message, std::string& why)
{
    const auto wait = std::chrono::milliseconds(HandOffWaitMs());
    auto deadline = Clock::now() + wait;
    for (;;) {
        switch (SendAndWaitForReply(Place->SocketPath, message, Clock::now() + wait)) {
        case TSendOutcome::Replied:
            return THandOff::Delivered;
        case TSendOutcome::NotHandled:
            // The session is ending: no window of this start's own is to appear in it.
            return THandOff::NotOpened;
        case TSendOutcome::NoAcknowledgement:
            why = NoAnswerText(HandOffWaitMs());
            return THandOff::ShowItself;
        case TSendOutcome::Abandoned:
            // The viewer took the file and died before it was open: start over.
            deadline = Clock::now() + wait;
            [[fallthrough]];
        case TSendOutcome::NoListener:
        case TSendOutcome::Dropped:
            if (InstanceMutex->TryOwn())
                return THandOff::BecameFirst;
            if (Clock::now() >= deadline) {
                why = "found no running viewer listening at " +
                      ForTerminal(QString::fromStdU16String(PathFromNative(Place->SocketPath))) + " within " +
                      WaitText(HandOffWaitMs());
                return THandOff::ShowItself;
            }
            std::this_thread::sleep_for(RetryInterval);
            break;
        }
    }
}

} // namespace

int HandOffWaitMs()
{
    static const int wait = HandOffWaitMsFrom(std::getenv(HandOffWaitVariable));
    return wait;
}

QString InstanceSocketPath()
{
    const std::optional<TInstancePlace>& place = PlaceOfThisSession();
    return place ? QString::fromStdU16String(PathFromNative(place->SocketPath)) : QString();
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

    if (arguments.isEmpty()) {
        CloseInstanceMutex();
        std::exit(0);
    }
    const QString& file = arguments.first();
    if (!NamesExistingFile(file)) {
        Say(NothingHandedText(ForTerminal(file), WhyNotAFile(file)));
        CloseInstanceMutex();
        std::exit(FileNotOpenedStatus);
    }
    // The running viewer has a current folder of its own: a relative name would name another
    // file there, or none. Joined as text only: the name need not be valid UTF-8, and "..",
    // which may follow a link, is left for the file system.
    const std::u16string absolute = NameableAbsolutePath(file.toStdU16String());
    std::string why;
    if (absolute.empty()) {
        why = "the current folder cannot be named to another program (its path is longer than the "
              "system allows, or it is gone)";
    } else {
        HandOffRecord = MakeCopyData(absolute, ActivationTokenOfThisStart());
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
            case THandOff::NotOpened:
                Say(EndedBeforeOpenedText(ForTerminal(file)));
                CloseInstanceMutex();
                std::exit(FileNotOpenedStatus);
            }
        }
    }
    if (!why.empty()) {
        Say(ShowingItselfText(why, ForTerminal(file)));
        CloseInstanceMutex();
        ShowsItself = true;
        return;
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
