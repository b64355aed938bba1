#include "FileCheck.h"

#include "core/OpenableName.h"
#include "core/ShownText.h"
#include "platform/WidePath.h"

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

DWORD WINAPI AskInThread(void* data)
{
    const std::shared_ptr<TQuestion> question(*static_cast<std::shared_ptr<TQuestion>*>(data));
    delete static_cast<std::shared_ptr<TQuestion>*>(data);
    Ask(*question);
    return 0;
}

// Asks on a thread of its own and waits for it while the window paints and takes the
// messages other programs send (a hand-off only queues its file); its input waits. False
// when the network gives no answer in time: the thread is left to end by itself.
bool AskWithoutHolding(const std::shared_ptr<TQuestion>& question)
{
    auto* shared = new std::shared_ptr<TQuestion>(question);
    HANDLE thread = ::CreateThread(nullptr, 0, AskInThread, shared, 0, nullptr);
    if (!thread) {
        delete shared;
        Ask(*question);
        return true;
    }
    const ULONGLONG deadline = ::GetTickCount64() + NetworkWaitMs;
    bool answered = false;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            break;
        const DWORD woke = ::MsgWaitForMultipleObjects(1, &thread, FALSE, static_cast<DWORD>(deadline - now),
                                                       QS_PAINT | QS_SENDMESSAGE);
        if (woke == WAIT_OBJECT_0) {
            answered = true;
            break;
        }
        if (woke != WAIT_OBJECT_0 + 1)
            break;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT))
            ::DispatchMessageW(&message);
    }
    ::CloseHandle(thread);
    return answered;
}

} // namespace

std::wstring SystemReason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length && text ? std::wstring(text, length) : L"";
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
    auto question = std::make_shared<TQuestion>();
    question->Path = path;
    if (!NamesNetworkPath(name))
        Ask(*question);
    else if (!AskWithoutHolding(question))
        return {false, L"the network gave no answer within " + std::to_wstring(NetworkWaitMs / 1000) + L" s"};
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
    const TFileCheck check = CheckRegularFile(path);
    if (!check.Regular)
        detail += L"\nReason: " + check.Reason;
    return detail;
}
