#pragma once

// Small helpers shared by the tests: a private temporary folder and files written into it.

#include "fixture/TilesetWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>

class TTempDir {
public:
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tnx-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::string File(const std::string& name) const { return (FPath / name).string(); }
    std::string Write(const std::string& name, const Fixture::Bytes& bytes) const
    {
        const std::string path = File(name);
        Fixture::WriteFile(path, bytes);
        return path;
    }

private:
    std::filesystem::path FPath;
};

// Bytes 0, 1, 2, … wrapping at 256: every position tells which byte it is.
inline Fixture::Bytes Ramp(size_t size, uint8_t start = 0)
{
    Fixture::Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(start + i);
    return bytes;
}

// While it lives, no file of this process may grow past limit bytes, as on a full disk: a
// write past it fails (the signal that would end the process is ignored).
class TDiskFull {
public:
    explicit TDiskFull(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &FPrevious);
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit full{limit, FPrevious.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~TDiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &FPrevious);
        std::signal(SIGXFSZ, FSignal);
    }
    TDiskFull(const TDiskFull&) = delete;
    TDiskFull& operator=(const TDiskFull&) = delete;

private:
    rlimit FPrevious{};
    void (*FSignal)(int) = nullptr;
};
