#pragma once

// Files written whole or not at all. The bytes go to a hidden temporary file in the target's
// folder, which takes the target's name only once it is complete and on the disk, so the name
// never holds a partial file, not even after a crash. A failure removes the temporary file,
// and so does the end of the process by a signal once RemoveTemporariesOnSignals has been
// called. Paths are UTF-8 (bytes as they are on POSIX).

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace FileCommit {

// One file replaced whole: Create, write to Stream, then Commit (or Discard).
class TPendingFile {
public:
    TPendingFile() = default;
    ~TPendingFile() { Discard(); }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Creates the temporary file beside target, whose name is cut short where needed so that
    // any target name the folder allows works; false with Error set.
    bool Create(const std::string& target);
    // Where the bytes go, until Commit or Discard.
    std::FILE* Stream() const { return FStream; }
    // Writes out what Stream holds, so that the temporary file can be read back before Commit;
    // false with Error set.
    bool Flush();
    const std::string& TemporaryPath() const { return FTemporary; }
    // Flushes and closes the file, gives it the permissions of the file it replaces (those the
    // umask allows when there is none), waits until it is on the disk and renames it over the
    // target. False with Error set, and the temporary file removed, on any failure.
    bool Commit();
    // Removes the temporary file; harmless when there is none.
    void Discard();
    // The system's reason for the last failure, such as "No space left on device".
    const std::string& Error() const { return FError; }

private:
    std::string FTarget;
    std::string FTemporary;
    std::FILE* FStream = nullptr;
    int FSlot = -1;
    std::string FError;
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

    // Prepares to write into folder, which must exist; false with Error set.
    bool Begin(const std::string& folder);
    // A new file that is to be called name (a plain file name) in the folder, open for writing
    // until Close; null with Error set.
    std::FILE* Add(const std::string& name);
    // Flushes and closes the file last added, starting its way to the disk; false with Error set.
    bool Close();
    // Makes the files durable and gives each its name. A name that a folder holds is refused
    // before any file takes its name. On a failure Error says why and Moved counts the files
    // that took their names, the first ones added; the rest are removed.
    bool Commit();
    size_t Moved() const { return FMoved; }
    // Removes every file not yet moved, and the hidden folder.
    void Discard();
    const std::string& Error() const { return FError; }

private:
    std::string FFolder;
    std::string FHidden;
    std::vector<std::string> FNames;
    std::FILE* FStream = nullptr;
    int FFolderHandle = -1;
    int FSlot = -1;
    size_t FMoved = 0;
    std::string FError;
};

// Writes bytes as the whole content of the regular file at path, in place, creating it when
// there is none: the file stays the same file, so that a program holding it open (a file
// manager waiting for a preview) reads the new content through its descriptor. Only a
// regular file is ever opened; a link, a pipe, a device or a folder at path is refused
// untouched. The old content goes only once the disk has room for the new (a file size limit
// too), and a write that fails even so leaves the file empty (a file this call made is
// removed), never part of the new content; the ending signals wait until the write is done.
// False with error set (the system's reason) on any failure. On Windows the file is replaced
// whole instead, as TPendingFile replaces it.
bool WriteInPlace(const std::string& path, std::string_view bytes, std::string& error);

// Makes the signals that end a process from outside (interrupt, termination, hang-up, a
// closed pipe, quit) first remove every temporary file and hidden folder of this module still
// pending, then end the process as the signal itself would. A signal ignored when this is
// called (a hang-up under nohup) stays ignored. A write past the file size limit fails with
// "File too large" instead of ending the process.
void RemoveTemporariesOnSignals();

} // namespace FileCommit
