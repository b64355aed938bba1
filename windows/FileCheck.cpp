/*
 * Finds out whether a path leads to a regular file that can be opened, and words the reason when
 * it does not. CheckRegularFile judges the name first and then has Ask fill a TQuestion, directly
 * for a local path or on a thread through RunWithoutHolding for a network one. That wait keeps the
 * window painting and gives up after a limit. The answers are read in the order Ask fills them in,
 * because later fields mean nothing when an earlier step failed.
 */
#include "FileCheck.h"

#include "core/OpenableName.h"
#include "core/ShownText.h"
#include "platform/WidePath.h"

#include <climits>
#include <functional>
#include <memory>

namespace {

// How long the window waits for the network's answer about a path before it gives up.
constexpr DWORD NetworkWaitMs = 15000;

struct TQuestion {
    std::wstring Path;
    DWORD Attributes = INVALID_FILE_ATTRIBUTES;
    DWORD Error = 0;
    DWORD Opened = 0; // the open's error, 0 when it opened as a file on a disk
};

void Ask(TQuestion& question)
{
    question.Attributes = ::GetFileAttributesW(question.Path.c_str());
    if (question.Attributes == INVALID_FILE_ATTRIBUTES) {
        question.Error = ::GetLastError();
        return;
    }
    // Folders and devices are settled by their attributes and are not opened; Opened stays 0 for
    // them, so the caller must test the attributes first.
    if (question.Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return;
    // Opened as the open will open it, so that a file others hold locked or may not read is
    // told with its reason.
    HANDLE file = ::CreateFileW(question.Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        question.Opened = ::GetLastError();
        return;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK)
        question.Opened = ERROR_BAD_FILE_TYPE;
    ::CloseHandle(file);
}

DWORD WINAPI RunInThread(void* data)
{
    // The thread owns the function object and deletes it when the work ends, even if the waiting
    // side left long before.
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
    (*work)();
    return 0;
}

} // namespace

// True means the work has ended. False means it may still be running, since the thread is not
// stopped, so whatever the work touches must outlive this call.
bool RunWithoutHolding(std::function<void()> work, DWORD waitMs)
{
    auto* owned = new std::function<void()>(std::move(work));
    HANDLE thread = ::CreateThread(nullptr, 0, RunInThread, owned, 0, nullptr);
    if (!thread) {
        // With no thread to be had, the work runs right here and waitMs does not limit it.
        const std::unique_ptr<std::function<void()>> inline_(owned);
        (*inline_)();
        return true;
    }
    const ULONGLONG deadline = waitMs == INFINITE ? ULLONG_MAX : ::GetTickCount64() + waitMs;
    bool ended = false;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            break;
        // The time left is worked out anew on each turn, so messages cannot stretch the wait: with
        // 15000 ms allowed and 4000 gone, the next wait lasts at most 11000.
        const DWORD woke = ::MsgWaitForMultipleObjects(
            1, &thread, FALSE, deadline == ULLONG_MAX ? INFINITE : static_cast<DWORD>(deadline - now),
            QS_PAINT | QS_SENDMESSAGE);
        if (woke == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        // One past the thread's index means messages have arrived; anything else is a timeout or a
        // failed wait.
        if (woke != WAIT_OBJECT_0 + 1)
            break;
        MSG message;
        // Only paint messages are asked for, so posted keys and clicks stay queued until the
        // caller has finished.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT))
            ::DispatchMessageW(&message);
    }
    ::CloseHandle(thread);
    return ended;
}

std::wstring SystemReason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length && text ? std::wstring(text, length) : L"";
    // The system allocated this text itself, and such a buffer has to be returned with LocalFree.
    if (text)
        ::LocalFree(text);
    while (!reason.empty() && (reason.back() == L' ' || reason.back() == L'\r' || reason.back() == L'\n'))
        reason.pop_back();
    return reason.empty() ? L"error " + std::to_wstring(error) : reason;
}

TFileCheck CheckRegularFile(const std::wstring& path)
{
    const std::u16string name(path.begin(), path.end());
    if (path.empty())
        return {false, SystemReason(ERROR_FILE_NOT_FOUND)};
    if (NamesDeviceOrPipe(name))
        return {false, L"it names a device or a pipe, not a file"};
    // Shared with the thread's work: after a timeout this function returns while Ask may still be
    // writing into the question, and the last holder frees it.
    auto question = std::make_shared<TQuestion>();
    question->Path = path;
    if (!NamesNetworkPath(name))
        Ask(*question);
    else if (!RunWithoutHolding([question] { Ask(*question); }, NetworkWaitMs))
        return {false, L"the network gave no answer within " + std::to_wstring(NetworkWaitMs / 1000) + L" s"};
    // Error is filled only when the attributes could not be read, so it is used in this case
    // alone.
    if (question->Attributes == INVALID_FILE_ATTRIBUTES)
        return {false, SystemReason(question->Error)};
    if (question->Attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {false, L"it is a folder, not a file"};
    if (question->Attributes & FILE_ATTRIBUTE_DEVICE)
        return {false, L"it is not a regular file"};
    if (question->Opened == ERROR_BAD_FILE_TYPE)
        return {false, L"it is not a regular file"};
    if (question->Opened)
        return {false, SystemReason(question->Opened)};
    return {true, {}};
}

std::wstring OpenFailureDetail(const std::wstring& path)
{
    std::wstring detail = L"File: " + WidePath(ShownOnOneLine(Utf8FromWide(path)));
    // The file is examined anew, after the open. If it passes now, the detail carries the path
    // without a reason. For a network path this can take the full wait.
    const TFileCheck check = CheckRegularFile(path);
    if (!check.Regular)
        detail += L"\nReason: " + check.Reason;
    return detail;
}
