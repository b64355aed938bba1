#include "PngSheet.h"

#include "platform/FileCommit.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <ostream>
#include <vector>

namespace TilesetExport {

namespace {

// libpng reports errors by calling back; the callback leaves through longjmp, so the
// function that calls libpng holds nothing that needs a destructor.
struct TPngFailure {
    std::jmp_buf Jump;
    char Text[256];
    int Errno;
    bool OutOfMemory;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<TPngFailure*>(png_get_error_ptr(png));
    failure->Errno = errno;
    std::snprintf(failure->Text, sizeof failure->Text, "%s", message);
    std::longjmp(failure->Jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// What to encode: an RGB sheet or a palette image.
struct TPngSource {
    const TBitmap32* Sheet = nullptr;
    const TIndexedImage* Indexed = nullptr;

    int Width() const { return Sheet ? Sheet->Width() : Indexed->Width; }
    int Height() const { return Sheet ? Sheet->Height() : Indexed->Height; }
    bool Empty() const { return Sheet ? Sheet->Empty() : Indexed->Empty(); }
};

// Where the bytes go: a file, or a stream through libpng's write callback.
struct TPngSink {
    std::FILE* File = nullptr;
    std::ostream* Stream = nullptr;
};

void WriteToStream(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    if (!out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length)))
        png_error(png, "write error");
}

void FlushStream(png_structp png)
{
    static_cast<std::ostream*>(png_get_io_ptr(png))->flush();
}

// Writes bytes to the sink; false on failure, with errno set where the system sets it.
bool Put(const TPngSink& sink, const void* data, size_t size)
{
    if (sink.File)
        return std::fwrite(data, 1, size, sink.File) == size;
    return static_cast<bool>(sink.Stream->write(static_cast<const char*>(data), static_cast<std::streamsize>(size)));
}

template <typename TBytes>
void PutBigEndian(TBytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk: length, type, data, CRC of type and data.
bool PutChunk(const TPngSink& sink, const char (&type)[5], const uint8_t* data, size_t size)
{
    std::vector<uint8_t> head;
    PutBigEndian(head, static_cast<uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, head.data() + 4, 4);
    if (size > 0) // zlib takes no data as a request for the initial value
        crc = crc32_z(crc, data, size);
    std::vector<uint8_t> tail;
    PutBigEndian(tail, static_cast<uint32_t>(crc));
    return Put(sink, head.data(), head.size()) && (size == 0 || Put(sink, data, size)) &&
           Put(sink, tail.data(), tail.size());
}

using TCompressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>;

TCompressor FastestCompressor()
{
    return TCompressor(libdeflate_alloc_compressor(1), libdeflate_free_compressor);
}

// zlib's raw deflate of size bytes at data, ended by a sync flush: byte-aligned and not
// final, so that more deflate blocks may follow. Appended to out; false when zlib fails.
bool DeflateNotFinal(const uint8_t* data, size_t size, TLargeVector<uint8_t>& out)
{
    // Ended on every way out, memory running out in the resize below included.
    struct TDeflater {
        z_stream Stream{};
        ~TDeflater() { deflateEnd(&Stream); }
    };
    TDeflater deflater;
    z_stream& zs = deflater.Stream;
    if (deflateInit2(&zs, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const size_t start = out.size();
    out.resize(start + deflateBound(&zs, static_cast<uLong>(size)) + 16);
    zs.next_in = const_cast<uint8_t*>(data);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out.data() + start;
    zs.avail_out = static_cast<uInt>(out.size() - start);
    // The bound holds the flush's marker too; a full output would still be a failure.
    const bool flushed = deflate(&zs, Z_SYNC_FLUSH) == Z_OK && zs.avail_in == 0 && zs.avail_out > 0;
    out.resize(start + zs.total_out);
    return flushed;
}

// Big images are deflated on two threads: zlib packs the first part and leaves it open,
// libdeflate, about twice as fast, packs the rest as the final blocks, and the two parts
// join into one zlib stream under the Adler-32 of the whole. Smaller ones are not worth a
// thread.
constexpr size_t DeflateBesideFrom = size_t(256) << 10;
// zlib's share, so that both threads end together.
constexpr double ZlibShare = 0.34;

// size bytes at data as one zlib stream in out, at libdeflate's fastest level; false when
// memory runs out.
bool DeflateWhole(const TCompressor& compressor, const uint8_t* data, size_t size, TLargeVector<uint8_t>& out)
{
    out.resize(libdeflate_zlib_compress_bound(compressor.get(), size));
    out.resize(libdeflate_zlib_compress(compressor.get(), data, size, out.data(), out.size()));
    return !out.empty();
}

// The bytes of rows [first, last) of what is deflated, written by prepare before they are read.
using TPrepareRows = std::function<void(size_t first, size_t last)>;

// rows × rowSize bytes at data as one zlib stream in out, made on two threads where the image
// is big (see DeflateBesideFrom); each thread prepares the rows it deflates. False when memory
// runs out.
bool Deflate(const uint8_t* data, size_t rows, size_t rowSize, const TPrepareRows& prepare, TLargeVector<uint8_t>& out)
{
    const TCompressor compressor = FastestCompressor();
    if (!compressor)
        return false;
    const size_t size = rows * rowSize;
    if (size < DeflateBesideFrom || std::thread::hardware_concurrency() < 2) {
        prepare(0, rows);
        return DeflateWhole(compressor, data, size, out);
    }
    const size_t firstRows = static_cast<size_t>(static_cast<double>(rows) * ZlibShare);
    const size_t split = firstRows * rowSize;
    TLargeVector<uint8_t> first{0x78, 0x01}; // deflate, 32 KiB window, fastest
    bool firstDone = false;
    bool firstOutOfMemory = false;
    uLong firstSum = 1;
    // Nothing may leave the helper thread: an exception there would end the process.
    const auto packFirst = [&]() noexcept {
        prepare(0, firstRows);
        try {
            firstDone = DeflateNotFinal(data, split, first);
        } catch (const std::bad_alloc&) {
            firstOutOfMemory = true;
        }
        firstSum = adler32_z(1, data, split);
    };
    std::thread beside;
    try {
        beside = std::thread(packFirst);
    } catch (const std::system_error&) {
        packFirst();
    }
    // Joined on every way out, a bad_alloc below included, before what it uses is gone.
    struct TJoin {
        std::thread& Thread;
        ~TJoin()
        {
            if (Thread.joinable())
                Thread.join();
        }
    } join{beside};
    prepare(firstRows, rows);
    TLargeVector<uint8_t> rest(libdeflate_deflate_compress_bound(compressor.get(), size - split));
    rest.resize(libdeflate_deflate_compress(compressor.get(), data + split, size - split, rest.data(), rest.size()));
    const uLong restSum = adler32_z(1, data + split, size - split);
    if (beside.joinable())
        beside.join();
    // Memory ran out beside: doing it all on one thread would need still more.
    if (firstOutOfMemory)
        return false;
    if (!firstDone || rest.empty()) {
        // zlib gave up: one thread does it all (every row is prepared by now).
        TLargeVector<uint8_t>().swap(rest);
        TLargeVector<uint8_t>().swap(first);
        return DeflateWhole(compressor, data, size, out);
    }
    out = std::move(first);
    out.insert(out.end(), rest.begin(), rest.end());
    PutBigEndian(out, static_cast<uint32_t>(adler32_combine(firstSum, restSum, static_cast<z_off_t>(size - split))));
    return true;
}

// Row y of image filtered "Up" into out: the filter type, then each index less the one above.
void FilterRow(const TIndexedImage& image, size_t y, uint8_t* out)
{
    const auto width = static_cast<size_t>(image.Width);
    const uint8_t* row = image.Row(static_cast<int>(y));
    *out++ = 2; // Up
    if (y == 0) {
        std::memcpy(out, row, width);
        return;
    }
    const uint8_t* above = image.Row(static_cast<int>(y - 1));
    size_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= width; x += 16) {
        const __m128i difference = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), difference);
    }
#endif
    for (; x < width; ++x)
        out[x] = static_cast<uint8_t>(row[x] - above[x]);
}

// The palette image is written here rather than through libpng: its indices go through
// libdeflate (Deflate above), whose whole-buffer deflate is twice as fast as zlib's at the same
// size. Each row is filtered "Up" (the difference from the row above), which turns the
// vertical runs and gradients of tiles into zeros and small values; at level 1 that
// gives a file a third smaller than no filter, for less work than the adaptive filters.
bool EncodeIndexedPng(const TPngSink& sink, const TIndexedImage& image, TPngFailure& failure)
{
    const auto width = static_cast<size_t>(image.Width);
    const auto height = static_cast<size_t>(image.Height);
    // Neither buffer is cleared first: every byte of the one is written, and of the other
    // only what deflate wrote is used. Large and fresh, they would cost as much to clear as
    // to fill, and they are given huge pages for the same reason.
    TLargeVector<uint8_t> filtered(height * (width + 1));
    const auto filter = [&](size_t first, size_t last) {
        for (size_t y = first; y < last; ++y)
            FilterRow(image, y, filtered.data() + y * (width + 1));
    };
    TLargeVector<uint8_t> packed;
    if (!Deflate(filtered.data(), height, width + 1, filter, packed)) {
        failure.OutOfMemory = true;
        return false;
    }
    const size_t packedSize = packed.size();

    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8 bits, palette, deflate, adaptive filters, no interlace
    std::vector<uint8_t> palette;
    for (const HackTileset::TPaletteEntry& c : image.Palette)
        palette.insert(palette.end(), {c.Red, c.Green, c.Blue});
    static constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool written = Put(sink, Signature, sizeof Signature) && PutChunk(sink, "IHDR", header.data(), header.size()) &&
                   PutChunk(sink, "PLTE", palette.data(), palette.size());
    constexpr size_t ChunkSize = size_t(1) << 20; // IDAT chunks of 1 MiB, as encoders commonly write them
    for (size_t at = 0; written && at < packedSize; at += ChunkSize)
        written = PutChunk(sink, "IDAT", packed.data() + at, std::min(ChunkSize, packedSize - at));
    written = written && PutChunk(sink, "IEND", nullptr, 0);
    if (!written)
        failure.Errno = errno;
    return written;
}

bool EncodePng(const TPngSink& sink, const TPngSource& source, TPngFailure& failure)
{
    if (source.Indexed) {
        try {
            return EncodeIndexedPng(sink, *source.Indexed, failure);
        } catch (const std::bad_alloc&) {
            failure.OutOfMemory = true;
            return false;
        }
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    if (!png) {
        failure.OutOfMemory = true;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        failure.OutOfMemory = true;
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(failure.Jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (sink.File)
        png_init_io(png, sink.File);
    else
        png_set_write_fn(png, sink.Stream, WriteToStream, FlushStream);
    png_set_IHDR(png, info, static_cast<png_uint_32>(source.Width()), static_cast<png_uint_32>(source.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The 0x00BBGGRR pixels go to libpng row by row straight from the bitmap, libpng
    // dropping the unused byte, so no copy of the sheet is made. In memory a pixel is
    // R, G, B, 0 on a little-endian machine and 0, B, G, R otherwise.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
        png_set_bgr(png);
    }
    for (int y = 0; y < source.Height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(source.Sheet->ScanLine(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The system's reason when there is one (a full disk, a missing folder), else libpng's.
std::string Reason(int error, const char* fallback)
{
    return error != 0 ? std::string(std::strerror(error)) : std::string(fallback[0] ? fallback : "write error");
}

TWriteResult Failed(const TPngFailure& failure, const std::string& what)
{
    if (failure.OutOfMemory)
        return {TWriteStatus::OutOfMemory, "Not enough memory to write " + what};
    return {TWriteStatus::WriteFailed, "Cannot write " + what + ": " + Reason(failure.Errno, failure.Text)};
}

const TWriteResult NoSheet{TWriteStatus::NothingToWrite, "There is no sheet to write"};

TWriteResult WriteFile(const TPngSource& source, const std::string& path)
{
    if (source.Empty())
        return NoSheet;
    FileCommit::TPendingFile file;
    if (const FileCommit::TResult created = file.Create(path); !created.Ok())
        return {TWriteStatus::WriteFailed, "Cannot write " + path + ": " + created.Message()};
    TPngFailure failure{};
    errno = 0;
    if (!EncodePng({file.Stream(), nullptr}, source, failure))
        return Failed(failure, path);
    if (const FileCommit::TResult committed = file.Commit(); !committed.Ok())
        return {TWriteStatus::WriteFailed, "Cannot write " + path + ": " + committed.Message()};
    return {};
}

TWriteResult WriteOpenFile(const TPngSource& source, std::FILE* file, const std::string& name)
{
    if (source.Empty())
        return NoSheet;
    TPngFailure failure{};
    errno = 0;
    if (!EncodePng({file, nullptr}, source, failure))
        return Failed(failure, name);
    return {};
}

TWriteResult WriteStream(const TPngSource& source, std::ostream& out)
{
    if (source.Empty())
        return NoSheet;
    TPngFailure failure{};
    errno = 0;
    if (!EncodePng({nullptr, &out}, source, failure))
        return Failed(failure, failure.OutOfMemory ? "the PNG" : "to standard output");
    if (!out.flush())
        return {TWriteStatus::WriteFailed, "Cannot write to standard output: " + Reason(errno, "write error")};
    return {};
}

} // namespace

TWriteResult WriteSheetPng(const TBitmap32& sheet, const std::string& path)
{
    return WriteFile({&sheet, nullptr}, path);
}

TWriteResult WriteIndexedPng(const TIndexedImage& image, const std::string& path)
{
    return WriteFile({nullptr, &image}, path);
}

TWriteResult WriteSheetPng(const TBitmap32& sheet, std::ostream& out)
{
    return WriteStream({&sheet, nullptr}, out);
}

TWriteResult WriteIndexedPng(const TIndexedImage& image, std::ostream& out)
{
    return WriteStream({nullptr, &image}, out);
}

TWriteResult WriteSheetPng(const TBitmap32& sheet, std::FILE* file, const std::string& name)
{
    return WriteOpenFile({&sheet, nullptr}, file, name);
}

TWriteResult WriteIndexedPng(const TIndexedImage& image, std::FILE* file, const std::string& name)
{
    return WriteOpenFile({nullptr, &image}, file, name);
}

} // namespace TilesetExport
