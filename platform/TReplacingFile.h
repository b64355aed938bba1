#pragma once

// A file written under a temporary name beside its final path and put in place only when
// whole, so that a failed or interrupted write never leaves a half-written file at the path
// nor damages the file that was there. The temporary name is hidden (a leading dot), in the
// same folder so that the final rename stays within one file system, and cut short where the
// full name would be too long for the folder.

#include <cstdio>
#include <string>

class TReplacingFile {
public:
    // Creates the temporary file for path (UTF-8); File() is null when it cannot be made, and
    // Error() then says why.
    explicit TReplacingFile(const std::string& path);
    // Removes the temporary file unless Commit put it in place.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    std::FILE* File() const { return FFile; }
    // An errno value.
    int Error() const { return FError; }

    // Writes out and closes the file, gives it the permissions of the file it replaces (else
    // those a new file gets), puts it on disk and renames it over path (on Windows,
    // MoveFileExW replacing what is there). 0 on success, else an errno value; the temporary
    // file is removed then.
    int Commit();

private:
    void Discard();

    std::string FPath;
    std::string FTemporary;
    std::FILE* FFile = nullptr;
    int FError = 0;
#ifndef _WIN32
    unsigned FMode = 0;
#endif
};
