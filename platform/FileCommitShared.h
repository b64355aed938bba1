#pragma once

// Inside FileCommit. The flow (names, retries, the order of the steps, what a failure leaves)
// and the table of what is pending are the same on every system and live in
// FileCommitShared.cpp; each edition's source gives only the system calls below and the
// handler that ends the process.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace FileCommit::Shared {

// The system's reason for error (an errno value); "I/O error" when none was given.
std::string Reason(int error);

constexpr size_t RandomLength = 10;

// A name part no other file is likely to have: RandomLength letters and digits, drawn afresh on each
// call from a generator seeded once a thread with processId mixed in. Creating with "must not
// exist" guards against the rare clash.
std::string RandomPart(uint64_t processId);

// folder, the separator and number: the name of a batch's file in its hidden folder.
std::string NumberedPath(const std::string& folder, size_t number);

// What the ending handler removes: a fixed table that it only reads, so that it needs neither
// a lock nor an allocation (a POSIX signal handler may take neither). A folder's files are
// named 0, 1, 2 … and its count says how many names were given out.
enum class TPending { File, Folder };
// A slot holding path; -1 when the table is full or the path too long, and then the ending
// leaves that one temporary behind (every other path still removes it).
int Publish(const std::string& path, TPending kind);
void Unpublish(int& slot);
void PublishCount(int slot, size_t files);
// Removes what every slot holds with the two functions given, which the handler's context must
// allow.
void RemovePublished(void (*removeFile)(const char* path), void (*removeFolder)(const char* path)) noexcept;

} // namespace FileCommit::Shared

// What each system gives the shared flow. Errors come back as the system's reason.
namespace FileCommit::System {

uint64_t ProcessId();
// Between a folder's path and a name in it.
extern const char Separator;
// The longest file name folder takes, in bytes.
size_t LongestName(const std::string& folder);

// Entered before a pending file or folder is made or moved, and left after, in one thread.
// Where the process's ending runs on a thread of its own (a console's handler) it is held off
// meanwhile, and a writer that finds the process ending closes stream and waits for the end.
void EnterChange(std::FILE*& stream);
void LeaveChange();
// Held while a batch's files take their names, so that the ending never leaves the new files
// mixed with those they replace.
void HoldEnding();
void ReleaseEnding();

enum class TCreated { Made, Exists, Failed };
// A new file at path (must not exist), private until it gets the permissions a file at
// permissionsOf would get, open for writing as stream. Called within a change.
TCreated CreateExclusive(const std::string& path, const std::string& permissionsOf, std::FILE*& stream,
                         std::string& error);
// How far Close takes a batch's file: written out, or on the disk too where the batch has no
// one wait for the disk.
enum class TDurability { Written, OnDisk };
extern const TDurability BatchFileDurability;
// Writes out and closes stream (null after), waiting until it is on the disk for OnDisk.
bool Close(std::FILE*& stream, TDurability durability, std::string& error);
// Closes a stream whose content is given up.
void CloseUnwritten(std::FILE*& stream);
// Moves from over to, replacing a file there.
bool Replace(const std::string& from, const std::string& to, std::string& error);
void Remove(const std::string& path);
bool IsFolder(const std::string& path);

// A folder a batch writes into: -1 for none.
intptr_t OpenFolder(const std::string& folder, std::string& error);
void CloseFolder(intptr_t folder);
TCreated MakeFolder(const std::string& path, std::string& error);
void RemoveFolder(const std::string& path);
// Puts the count files of the hidden folder on the disk, before any takes its name.
bool SyncBatch(intptr_t folder, const std::string& hidden, size_t count, std::string& error);
// Waits for the names given in folder; a file system that cannot still has whole files.
void SyncFolder(intptr_t folder);

} // namespace FileCommit::System
