#include "FuzzSupport.h"

#include "platform/LittleEndian.h"

#include "tileset/TilesetFormat.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr size_t ZlibHeaderSize = 2;
constexpr size_t AdlerSize = 4;
constexpr uint8_t DeflateMethod = 8;
constexpr uint8_t PresetDictionaryFlag = 0x20;
constexpr unsigned HeaderCheckDivisor = 31;
// A stream that inflates to more than this is left as it is: repairing it would cost the
// mutator as much as the run, and inputs of a few kilobytes rarely go so far.
constexpr int64_t RepairOutputLimit = 1 << 20;

std::filesystem::path PrivateFolder;

void RemovePrivateFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(PrivateFolder, ignored);
}

[[noreturn]] void Fail(const char* what)
{
    std::perror(what);
    std::abort();
}

// The section that starts at start and is packed bytes long, as far as data holds it.
void RepairSpan(uint8_t* data, size_t size, int64_t start, int64_t packed)
{
    if (packed <= 0 || start < 0 || start >= static_cast<int64_t>(size))
        return;
    const int64_t length = std::min<int64_t>(packed, static_cast<int64_t>(size) - start);
    RepairZlibStream(data + start, static_cast<size_t>(length));
}

} // namespace

bool RepairZlibStream(uint8_t* data, size_t size)
{
    if (size < ZlibHeaderSize + AdlerSize)
        return false;
    const uint8_t cmf = data[0];
    if ((cmf & 0x0F) != DeflateMethod || (data[1] & PresetDictionaryFlag) != 0)
        return false;

    // Raw inflation skips both checks; the Adler-32 of the output is kept as it comes.
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    std::array<uint8_t, 64 * 1024> out;
    uLong adler = adler32(0, nullptr, 0);
    zs.next_in = data + ZlibHeaderSize;
    zs.avail_in = static_cast<uInt>(size - ZlibHeaderSize);
    // Z_BUF_ERROR ends the loop when the stream needs more input than data holds.
    int status = Z_OK;
    int64_t produced = 0;
    while (status == Z_OK && produced <= RepairOutputLimit) {
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        status = inflate(&zs, Z_NO_FLUSH);
        const size_t got = out.size() - zs.avail_out;
        adler = adler32(adler, out.data(), static_cast<uInt>(got));
        produced += static_cast<int64_t>(got);
    }
    const size_t trailer = size - zs.avail_in;
    inflateEnd(&zs);
    if (status != Z_STREAM_END || trailer + AdlerSize > size)
        return false;

    uint8_t flg = data[1] & 0xE0;
    const unsigned remainder = (unsigned(cmf) * 256 + flg) % HeaderCheckDivisor;
    if (remainder != 0)
        flg = static_cast<uint8_t>(flg + HeaderCheckDivisor - remainder);
    data[1] = flg;
    for (size_t i = 0; i < AdlerSize; ++i)
        data[trailer + i] = static_cast<uint8_t>(adler >> (8 * (AdlerSize - 1 - i)));
    return true;
}

void RepairTilesetSections(uint8_t* data, size_t size)
{
    using namespace TilesetFormat;
    if (size < static_cast<size_t>(HeaderSize))
        return;
    const int32_t packed0 = LittleEndian::GetInt32(data + SizesOffset);
    const int32_t packed1 = LittleEndian::GetInt32(data + SizesOffset + 8);
    // Section 1 starts where the loader puts it: a 32-bit sum that may wrap.
    const auto start1 = static_cast<int32_t>(static_cast<uint32_t>(HeaderSize) + static_cast<uint32_t>(packed0));
    RepairSpan(data, size, HeaderSize, packed0);
    RepairSpan(data, size, start1, packed1);
}

std::string PrivateInputPath(const char* fileName)
{
    namespace fs = std::filesystem;
    if (PrivateFolder.empty()) {
        std::error_code error;
        const fs::path shm = "/dev/shm";
        const fs::path base = fs::is_directory(shm, error) ? shm : fs::temp_directory_path();
        std::string pattern = (base / "tnx-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            Fail("cannot create the folder for the inputs");
        PrivateFolder = pattern;
        std::atexit(RemovePrivateFolder);
    }
    return (PrivateFolder / fileName).string();
}

void WriteInputFile(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("cannot write the input file");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            Fail("cannot write the input file");
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}
