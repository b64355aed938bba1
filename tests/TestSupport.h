#pragma once

// Small helpers shared by the tests: a private temporary folder and files written into it,
// data files of sections for the section reader, and a full disk.

#include "platform/LittleEndian.h"
#include "platform/TTempDir.h"
#include "tileset/Hack.h"
#include "tileset/TilesetWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

// Bytes 0, 1, 2, … wrapping at 256: every position tells which byte it is.
inline TilesetWriter::Bytes Ramp(size_t size, uint8_t start = 0)
{
    TilesetWriter::Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(start + i);
    return bytes;
}

#ifndef _WIN32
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
#endif

// One section of a data file laid out by the tests themselves, to show that the section
// reader takes every position from its caller: the bytes stored and the two sizes recorded.
struct TRawSection {
    TilesetWriter::Bytes Stored;
    int32_t Packed;
    int32_t Unpacked;
};

// plain as one zlib stream, with its true sizes.
inline TRawSection PackedSection(const TilesetWriter::Bytes& plain)
{
    TilesetWriter::Bytes stored = TilesetWriter::Deflate(plain);
    return {stored, static_cast<int32_t>(stored.size()), static_cast<int32_t>(plain.size())};
}

// Whether this process holds no file open whose name ends in ".tnx": how a test sees that
// every decoder has released its tileset (no descriptor table to read: true).
inline bool NoTilesetHeldOpen()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable; // a descriptor closed meanwhile
        const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
        if (!unreadable && target.ends_with(".tnx"))
            return false;
    }
    return true;
}

// Writes a data file to dir: a header of (packed, unpacked) pairs, one a section, then the
// sections back to back, then trailer. Opens it as hack's data file and records its table as
// the loader does, each section starting where the packed sizes before it say (32-bit sums).
inline bool OpenSectionFile(THack& hack, const TTempDir& dir, const std::vector<TRawSection>& sections,
                            const TilesetWriter::Bytes& trailer = {})
{
    TilesetWriter::Bytes file(8 * sections.size());
    for (size_t k = 0; k < sections.size(); ++k) {
        LittleEndian::PutInt32(&file[8 * k], sections[k].Packed);
        LittleEndian::PutInt32(&file[8 * k + 4], sections[k].Unpacked);
    }
    for (const TRawSection& s : sections)
        file.insert(file.end(), s.Stored.begin(), s.Stored.end());
    file.insert(file.end(), trailer.begin(), trailer.end());

    if (!hack.OpenDataFile(dir.Write("data.bin", file)))
        return false;
    auto start = static_cast<uint32_t>(8 * sections.size());
    for (size_t k = 0; k < sections.size(); ++k) {
        hack.AddPackedSize(static_cast<int32_t>(8 * k));
        hack.AddUnpackedSize(static_cast<int32_t>(8 * k + 4));
        hack.AddSectionStart(static_cast<int32_t>(start));
        start += static_cast<uint32_t>(hack.PackedSize(static_cast<int32_t>(k)));
    }
    return true;
}
