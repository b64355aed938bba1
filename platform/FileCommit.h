#pragma once

// Files written whole or not at all. The bytes go to a hidden temporary file in the target's
// folder, which takes the target's name only once it is complete and on the disk, so the name
// never holds a partial file, not even after a crash. A failure removes the temporary file,
// and so does the end of the process by a signal once RemoveTemporariesOnSignals has been
// called. Paths are UTF-8 (bytes as they are on POSIX).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace FileCommit {

enum class TStatus {
    Ok,
    Failed,         // the system refused: a missing folder, a full disk, no permission
    NotRegularFile, // WriteInPlace: a link, a pipe, a device or a folder stands at the path
    NameIsAFolder,  // TFileBatch::Commit: a folder holds a name a file was to take
};

// What a call did: Message says why it failed, in the system's words.
struct TResult {
    TResult() = default;
    TResult(TStatus status, std::string detail) : Status(status), Detail(std::move(detail)) {}

    TStatus Status = TStatus::Ok;
    std::string Detail; // Failed: the system's reason; NameIsAFolder: the name
    bool Ok() const { return Status == TStatus::Ok; }
    // "No space left on device", "Not a regular file", "b.png: Is a directory"; empty for Ok.
    std::string Message() const;
};

// One file replaced whole: Create, write to Stream, then Commit (or Discard).
class TPendingFile {
public:
    TPendingFile() = default;
    ~TPendingFile() { Discard(); }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Creates the temporary file beside target, whose name is cut short where needed so that
    // any target name the folder allows works.
    TResult Create(const std::string& target);
    // Where the bytes go, until Commit or Discard.
    std::FILE* Stream() const { return FStream; }
    // Writes out what Stream holds, so that the temporary file can be read back before Commit.
    TResult Flush();
    const std::string& TemporaryPath() const { return FTemporary; }
    // Flushes and closes the file, gives it the permissions of the file it replaces (those the
    // umask allows when there is none), waits until it is on the disk and renames it over the
    // target. The temporary file is removed on any failure.
    TResult Commit();
    // Removes the temporary file; harmless when there is none.
    void Discard();

private:
    std::string FTarget;
    std::string FTemporary;
    std::FILE* FStream = nullptr;
    int FSlot = -1;
};

// Several files written into one folder, each whole, made durable together: the disk is waited
// for once a batch rather than once a file. Until Commit the files live in a hidden private
// folder inside the target folder; Commit makes every one durable (on Linux by one sync of
// the file system), then gives each its name in the folder (replacing a file of that name)
// and waits once for the folder.
class TFileBatch {
public:
    TFileBatch() = default;
    ~TFileBatch() { Discard(); }
    TFileBatch(const TFileBatch&) = delete;
    TFileBatch& operator=(const TFileBatch&) = delete;

    // Prepares to write into folder, which must exist.
    TResult Begin(const std::string& folder);
    // A new file that is to be called name (a plain file name) in the folder, open for writing
    // as Stream until Close.
    TResult Add(const std::string& name);
    std::FILE* Stream() const { return FStream; }
    // Flushes and closes the file last added, starting its way to the disk.
    TResult Close();
    // Makes the files durable and gives each its name. A name that a folder holds is refused
    // before any file takes its name. On a failure Moved counts the files that took their
    // names, the first ones added; the rest are removed.
    TResult Commit();
    size_t Moved() const { return FMoved; }
    // Removes every file not yet moved, and the hidden folder.
    void Discard();

private:
    std::string FFolder;
    std::string FHidden;
    std::vector<std::string> FNames;
    std::FILE* FStream = nullptr;
    intptr_t FFolderHandle = -1;
    int FSlot = -1;
    size_t FMoved = 0;
};

// Writes bytes as the whole content of the regular file at path, in place, creating it when
// there is none: the file stays the same file, so that a program holding it open (a file
// manager waiting for a preview) reads the new content through its descriptor. Only a
// regular file is ever opened; a link, a pipe, a device or a folder at path is refused
// untouched. The old content goes only once the disk has room for the new (a file size limit
// too), and a write that fails even so leaves the file empty (a file this call made is
// removed), never part of the new content; the ending signals wait until the write is done.
// On Windows the file is replaced whole instead, as TPendingFile replaces it.
TResult WriteInPlace(const std::string& path, std::string_view bytes);

// Makes the signals that end a process from outside (interrupt, termination, hang-up, a
// closed pipe, quit) first remove every temporary file and hidden folder of this module still
// pending, then end the process as the signal itself would. A signal ignored when this is
// called (a hang-up under nohup) stays ignored. A write past the file size limit fails with
// "File too large" instead of ending the process.
void RemoveTemporariesOnSignals();

} // namespace FileCommit
