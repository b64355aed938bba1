/*
 * Carries the platform-independent flow of writing files under temporary names and renaming them
 * when complete, with System supplying the operating system calls. TPendingFile handles one file;
 * TFileBatch gathers numbered files in a hidden folder and moves them together. Both publish their
 * temporary path in a fixed table of slots before creating it and withdraw it once nothing is left
 * to remove. RemovePublished walks that table when the process is ending, so its entries must be
 * true at every step. Discard is the common way back from a failure.
 */
#include "FileCommit.h"
#include "FileCommitShared.h"

#include "Utf8Path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace FileCommit {

namespace Shared {

// An error of 0 is reported as EIO, so that a failure never carries the text for success.
std::string Reason(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

std::string RandomPart(uint64_t processId)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator for each thread, so no lock is needed. The process id is mixed into the upper
    // half of the seed.
    thread_local std::mt19937_64 generator(std::random_device{}() ^ (processId << 32));
    std::string part(RandomLength, ' ');
    for (char& c : part)
        c = Letters[generator() % (sizeof Letters - 1)];
    return part;
}

namespace {

// A slot's path is written while the slot is Claimed and published by the store of its kind.
enum : int { Free = 0, Claimed = 1, PendingFile = 2, PendingFolder = 3 };
constexpr int SlotCount = 32;
constexpr size_t SlotPathSize = 4096;

// Storage is fixed, so a signal handler can read a slot without allocating or locking. Path counts
// only while Kind is PendingFile or PendingFolder; Files is the number of numbered names to try in
// a folder.
struct TSlot {
    std::atomic<int> Kind{Free};
    std::atomic<size_t> Files{0};
    char Path[SlotPathSize];
};
TSlot Slots[SlotCount];

// folder/number, written without allocating: the handler builds the same names.
size_t NumberedName(const char* folder, size_t number, char* out, size_t room)
{
    size_t n = 0;
    for (const char* p = folder; *p && n + 1 < room; ++p)
        out[n++] = *p;
    char digits[24];
    // Digits come out lowest first and are copied back in reverse: 120 is stored as 0, 2, 1.
    size_t d = 0;
    do {
        digits[d++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    // Room is needed for the separator, the digits and the terminator; 0 tells the caller that the
    // name does not fit.
    if (n + 1 + d + 1 > room)
        return 0;
    out[n++] = System::Separator;
    while (d > 0)
        out[n++] = digits[--d];
    out[n] = '\0';
    return n;
}

} // namespace

std::string NumberedPath(const std::string& folder, size_t number)
{
    return folder + System::Separator + std::to_string(number);
}

// Returns the slot taken, or -1 when the path is too long or the table is full. The callers carry
// on with -1: the file is still written, but RemovePublished does not know of it.
int Publish(const std::string& path, TPending kind)
{
    if (path.size() >= SlotPathSize)
        return -1;
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (Slots[i].Kind.compare_exchange_strong(expected, Claimed)) {
            std::memcpy(Slots[i].Path, path.c_str(), path.size() + 1);
            Slots[i].Files.store(0);
            // The release store comes last and pairs with the acquire load in RemovePublished, so
            // whoever sees the kind also sees the whole path and the zeroed count.
            Slots[i].Kind.store(kind == TPending::File ? PendingFile : PendingFolder, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void Unpublish(int& slot)
{
    if (slot >= 0)
        Slots[slot].Kind.store(Free, std::memory_order_release);
    slot = -1;
}

void PublishCount(int slot, size_t files)
{
    if (slot >= 0)
        Slots[slot].Files.store(files, std::memory_order_release);
}

void RemovePublished(void (*removeFile)(const char* path), void (*removeFolder)(const char* path)) noexcept
{
    for (TSlot& slot : Slots) {
        const int kind = slot.Kind.load(std::memory_order_acquire);
        if (kind == PendingFile) {
            removeFile(slot.Path);
        } else if (kind == PendingFolder) {
            char child[SlotPathSize + 32];
            const size_t files = slot.Files.load(std::memory_order_acquire);
            // The files go before the folder, since a folder must be empty to be removed. A number
            // whose file was not created or has already moved is simply tried in vain.
            for (size_t i = 0; i < files; ++i)
                if (NumberedName(slot.Path, i, child, sizeof child) > 0)
                    removeFile(child);
            removeFolder(slot.Path);
        }
    }
}

} // namespace Shared

namespace {

using Shared::Reason;

std::string RandomPart()
{
    return Shared::RandomPart(System::ProcessId());
}

TResult Failure(std::string reason)
{
    return {TStatus::Failed, std::move(reason)};
}

// A change to what is pending, entered for its scope.
class TChange {
public:
    explicit TChange(std::FILE*& stream) { System::EnterChange(stream); }
    ~TChange() { System::LeaveChange(); }
    TChange(const TChange&) = delete;
    TChange& operator=(const TChange&) = delete;
};

class TEndingHeld {
public:
    TEndingHeld() { System::HoldEnding(); }
    ~TEndingHeld() { System::ReleaseEnding(); }
    TEndingHeld(const TEndingHeld&) = delete;
    TEndingHeld& operator=(const TEndingHeld&) = delete;
};

// A bare file name has no parent, so "." stands for the current folder.
std::filesystem::path FolderOf(const std::string& target)
{
    const std::filesystem::path path = Utf8Path(target);
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    return PathUtf8(Utf8Path(folder) / Utf8Path(name));
}

} // namespace

std::string TResult::Message() const
{
    switch (Status) {
    case TStatus::Ok:
        return "";
    case TStatus::Failed:
        return Detail;
    case TStatus::NotRegularFile:
        return "Not a regular file";
    case TStatus::NameIsAFolder:
        return Detail + ": " + Reason(EISDIR);
    }
    return Detail;
}

// Tries up to 100 random names. Only a name already taken leads to another try; any other failure
// ends the call at once.
TResult TPendingFile::Create(const std::string& target)
{
    Discard();
    FTarget = target;
    const std::filesystem::path folder = FolderOf(target);
    const std::string name = PathUtf8(Utf8Path(target).filename());
    const size_t room = System::LongestName(PathUtf8(folder)) - 2 - Shared::RandomLength; // the two dots and the random part
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = ".";
        // Only the target's part is cut, so the random part stays whole: "b.png" becomes ".b.png."
        // and the random letters.
        hidden.append(name, 0, std::min(name.size(), room));
        hidden += '.';
        hidden += RandomPart();
        FTemporary = PathUtf8(folder / Utf8Path(hidden));
        const TChange change(FStream);
        // Published before it exists: the ending in between removes a name that is not there.
        FSlot = Shared::Publish(FTemporary, Shared::TPending::File);
        std::string error;
        const System::TCreated created = System::CreateExclusive(FTemporary, target, FStream, error);
        if (created == System::TCreated::Made)
            return {};
        // The name belongs to someone else or was not made, so it is withdrawn and forgotten;
        // otherwise Discard would remove a file that is not ours.
        Shared::Unpublish(FSlot);
        FTemporary.clear();
        if (created == System::TCreated::Failed)
            return Failure(error);
    }
    return Failure(Reason(EEXIST));
}

TResult TPendingFile::Flush()
{
    if (FStream && std::fflush(FStream) == 0)
        return {};
    return Failure(Reason(FStream ? errno : EBADF));
}

TResult TPendingFile::Commit()
{
    if (!FStream)
        return Failure(Reason(EBADF));
    std::string error;
    bool done = System::Close(FStream, System::TDurability::OnDisk, error);
    if (done) {
        // Rename and withdrawal form one change, so the ending does not act on a table that is out
        // of step with the folder.
        const TChange change(FStream);
        done = System::Replace(FTemporary, FTarget, error);
        if (done) {
            // Cleared because the temporary name is gone after the rename, leaving Discard nothing
            // to remove.
            FTemporary.clear();
            Shared::Unpublish(FSlot);
        }
    }
    if (!done) {
        Discard();
        return Failure(error);
    }
    return {};
}

// Closes the stream before removing the file, then empties the state, so that a second call does
// nothing. Create and the destructor rely on this.
void TPendingFile::Discard()
{
    if (FStream)
        System::CloseUnwritten(FStream);
    if (!FTemporary.empty())
        System::Remove(FTemporary);
    FTemporary.clear();
    Shared::Unpublish(FSlot);
}

TResult TFileBatch::Begin(const std::string& folder)
{
    Discard();
    FFolder = folder;
    FNames.clear();
    FMoved = 0;
    std::string error;
    // Held until Commit: on Linux the sync reports the failed writes since it was opened.
    FFolderHandle = System::OpenFolder(folder, error);
    if (FFolderHandle < 0)
        return Failure(error);
    for (int attempt = 0; attempt < 100; ++attempt) {
        FHidden = PathUtf8(Utf8Path(folder) / Utf8Path(".partial-" + RandomPart()));
        const TChange change(FStream);
        FSlot = Shared::Publish(FHidden, Shared::TPending::Folder);
        const System::TCreated created = System::MakeFolder(FHidden, error);
        if (created == System::TCreated::Made)
            return {};
        Shared::Unpublish(FSlot);
        FHidden.clear();
        if (created == System::TCreated::Failed)
            break;
    }
    // No reason was set, so all the attempts met names already in use.
    if (error.empty())
        error = Reason(EEXIST);
    Discard();
    return Failure(error);
}

TResult TFileBatch::Add(const std::string& name)
{
    if (FHidden.empty() || FStream)
        return Failure(Reason(EBADF));
    const size_t number = FNames.size();
    std::string error;
    const TChange change(FStream);
    // The count is raised before the file exists, so an ending in between covers it. The file's
    // number is its index in FNames.
    Shared::PublishCount(FSlot, number + 1);
    if (System::CreateExclusive(Shared::NumberedPath(FHidden, number), InFolder(FFolder, name), FStream, error) !=
        System::TCreated::Made)
        return Failure(error.empty() ? Reason(EEXIST) : error);
    // Recorded only once created, so a failed Add leaves its number to the next one.
    FNames.push_back(name);
    return {};
}

TResult TFileBatch::Close()
{
    if (!FStream)
        return Failure(Reason(EBADF));
    std::string error;
    if (!System::Close(FStream, System::BatchFileDurability, error))
        return Failure(error);
    return {};
}

TResult TFileBatch::Commit()
{
    if (FHidden.empty() || FStream)
        return Failure(Reason(EBADF));
    // Every file reaches the disk before any takes its name, so that a crash never leaves a
    // name on a torn file.
    std::string error;
    if (!System::SyncBatch(FFolderHandle, FHidden, FNames.size(), error))
        return Failure(error);
    // A name that a folder holds cannot be taken by a file: refused before any file is
    // renamed, so that the batch is not stopped part way by it.
    for (const std::string& name : FNames)
        if (System::IsFolder(InFolder(FFolder, name)))
            return {TStatus::NameIsAFolder, name};
    {
        // Held over the whole loop, so that an ending does not leave only some of the names moved.
        const TEndingHeld held;
        for (; FMoved < FNames.size(); ++FMoved) {
            const TChange change(FStream);
            if (!System::Replace(Shared::NumberedPath(FHidden, FMoved), InFolder(FFolder, FNames[FMoved]), error))
                break;
        }
    }
    // FMoved stopped at the file that failed: if the third of five fails, it is 2, and Discard
    // removes numbers 2 to 5, the last being the spare one.
    if (FMoved < FNames.size()) {
        Discard();
        return Failure(error);
    }
    // The moves have emptied the folder. It stays published until it is removed, so an ending
    // before that still clears it.
    System::RemoveFolder(FHidden);
    FHidden.clear();
    Shared::Unpublish(FSlot);
    // Waits for the new names themselves to reach the disk, and needs the handle, which is
    // therefore closed afterwards.
    System::SyncFolder(FFolderHandle);
    System::CloseFolder(FFolderHandle);
    FFolderHandle = -1;
    return {};
}

// Leaves FMoved and FNames as they are, so Moved still answers after a failed Commit; Begin resets
// them.
void TFileBatch::Discard()
{
    if (FStream)
        System::CloseUnwritten(FStream);
    if (!FHidden.empty()) {
        for (size_t i = FMoved; i < FNames.size() + 1; ++i)
            System::Remove(Shared::NumberedPath(FHidden, i)); // the one past the names: an Add that failed
        System::RemoveFolder(FHidden);
    }
    FHidden.clear();
    Shared::Unpublish(FSlot);
    if (FFolderHandle >= 0)
        System::CloseFolder(FFolderHandle);
    FFolderHandle = -1;
}

} // namespace FileCommit
