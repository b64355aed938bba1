#pragma once

#include "TStream.h"

#include <cstdint>
#include <memory>
#include <string>

// A regular file opened for reading only. The viewer never writes its input, so a file on
// read-only media, or one marked read-only, opens like any other.
class TFileStream final : public TStream {
public:
    // Opens an existing regular file; null when it does not exist, cannot be read, or is
    // not a regular file (a folder, a pipe or a device never blocks or loads here).
    static std::unique_ptr<TFileStream> Open(const std::string& path);

    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // The length the file had when it was opened.
    int64_t Size() const override { return FSize; }

protected:
    int64_t ReadAt(int64_t position, void* buffer, int64_t count) override;

private:
    TFileStream(intptr_t handle, int64_t size) : FHandle(handle), FSize(size) {}

    intptr_t FHandle; // a descriptor on POSIX, a HANDLE on Windows
    int64_t FSize;
};
