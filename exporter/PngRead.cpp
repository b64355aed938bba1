#include "PngRead.h"

#include "platform/InputFile.h"
#include "platform/TFileStream.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace TilesetExport {

namespace {

// Ancillary chunks are not needed, and a compressed one could be a bomb: libpng skips them,
// and holds no chunk larger than this.
constexpr png_alloc_size_t ChunkLimit = png_alloc_size_t(8) << 20;
// PNG's own limit, so that a size is refused by the sink, naming the size expected, before
// anything is allocated for a row.
constexpr png_uint_32 SideLimit = 0x7fffffff;

// What the reading needs across libpng's longjmp: set up by ReadPng, which owns every object
// with a destructor, so that the function calling libpng holds none.
struct TReading {
    std::jmp_buf Jump;
    char Text[256] = {};
    bool OutOfMemory = false;
    TFileStream* File = nullptr;
    int64_t Position = 0;
    TPngSink* Sink = nullptr;
    std::string SinkError; // set between libpng's calls, never across one
    bool Inexact = false;  // SinkError tells of a pixel whose colour is not exact
    std::vector<uint8_t> Row;
    std::vector<uint32_t> Colours;
    std::vector<HackTileset::TPaletteEntry> Palette;
    std::vector<uint8_t> PaletteAlpha; // 255 where the PNG says nothing
};

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* reading = static_cast<TReading*>(png_get_error_ptr(png));
    std::snprintf(reading->Text, sizeof reading->Text, "%s", message);
    std::longjmp(reading->Jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* reading = static_cast<TReading*>(png_get_io_ptr(png));
    reading->File->SetPosition(reading->Position);
    const int64_t got = reading->File->Read(data, static_cast<int64_t>(length));
    reading->Position += got;
    if (got != static_cast<int64_t>(length))
        png_error(png, "the file ends before the image does (it is cut short)");
}

// One row of the image as colours: every sample exact in 8 bits, every pixel opaque.
// Sets SinkError naming the pixel otherwise.
bool RowColours(TReading& r, int y, int x0, int step, int count, int channels, int depth, bool alpha)
{
    const uint8_t* p = r.Row.data();
    const int bytes = depth / 8;
    for (int i = 0; i < count; ++i) {
        uint8_t sample[4] = {};
        for (int c = 0; c < channels; ++c, p += bytes) {
            if (bytes == 2 && p[0] != p[1]) {
                r.SinkError = r.Sink->PixelName(x0 + i * step, y) +
                              " has a 16-bit colour that is no exact 8-bit colour";
                r.Inexact = true;
                return false;
            }
            sample[c] = p[0];
        }
        if (alpha && sample[channels - 1] != 255) {
            r.SinkError = r.Sink->PixelName(x0 + i * step, y) + " is not fully opaque";
            r.Inexact = true;
            return false;
        }
        const bool grey = channels - (alpha ? 1 : 0) == 1;
        const uint8_t red = sample[0], green = grey ? sample[0] : sample[1], blue = grey ? sample[0] : sample[2];
        r.Colours[static_cast<size_t>(i)] = HackTileset::MakeColor(red, green, blue);
    }
    return true;
}

// Everything that calls libpng; false with Text set by libpng, or SinkError by the sink.
bool Decode(png_structp png, png_infop info, TReading& r)
{
    if (setjmp(r.Jump))
        return false;
    png_set_read_fn(png, &r, ReadBytes);
    png_set_user_limits(png, SideLimit, SideLimit);
    png_set_chunk_malloc_max(png, ChunkLimit);
    png_set_chunk_cache_max(png, 1000);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    static const png_byte Ignored[] = "iCCP\0zTXt\0iTXt\0tEXt\0sPLT\0eXIf\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, Ignored, 6);
    png_read_info(png, info);
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    r.SinkError = r.Sink->Size(width, height);
    if (!r.SinkError.empty())
        return false;
    const int colourType = png_get_color_type(png, info);
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    if (palette) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        r.Palette.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            r.Palette[static_cast<size_t>(i)] = {entries[i].red, entries[i].green, entries[i].blue};
        r.PaletteAlpha.assign(256, 255);
        png_bytep alpha = nullptr;
        int alphas = 0;
        if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) && alpha)
            for (int i = 0; i < alphas && i < 256; ++i)
                r.PaletteAlpha[static_cast<size_t>(i)] = alpha[i];
        r.Sink->Palette(r.Palette);
        png_set_packing(png); // one index a byte
    } else {
        png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png); // a colour marked transparent is no opaque pixel
    }
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0;
    r.Row.resize(png_get_rowbytes(png, info));
    r.Colours.resize(static_cast<size_t>(width));
    // Interlace handling is left off: each of the seven passes comes as its own small image,
    // whose pixels are placed here, so no whole image is ever held.
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    const int passes = interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int rows = interlaced ? static_cast<int>(PNG_PASS_ROWS(height, pass)) : height;
        const int columns = interlaced ? static_cast<int>(PNG_PASS_COLS(width, pass)) : width;
        if (rows == 0 || columns == 0)
            continue;
        const int x0 = interlaced ? static_cast<int>(PNG_PASS_START_COL(pass)) : 0;
        const int step = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
        for (int row = 0; row < rows; ++row) {
            png_read_row(png, r.Row.data(), nullptr);
            const int y = interlaced ? static_cast<int>(PNG_ROW_FROM_PASS_ROW(row, pass)) : row;
            if (palette) {
                for (int i = 0; i < columns; ++i)
                    if (r.PaletteAlpha[r.Row[static_cast<size_t>(i)]] != 255) {
                        r.SinkError = r.Sink->PixelName(x0 + i * step, y) + " is not fully opaque";
                        r.Inexact = true;
                        return false;
                    }
                r.SinkError = r.Sink->Indices(y, x0, step, columns, r.Row.data());
            } else if (RowColours(r, y, x0, step, columns, channels, depth, alpha)) {
                r.SinkError = r.Sink->Colours(y, x0, step, columns, r.Colours.data());
            }
            if (!r.SinkError.empty())
                return false;
        }
    }
    // What follows the image (more chunks, its end) is not needed, so it is not read.
    return true;
}

} // namespace

TPngResult ReadPng(const std::string& path, TPngSink& sink)
{
    const std::unique_ptr<TFileStream> file = TFileStream::Open(path);
    if (!file) {
        const std::string why = InputFile::WhyNotReadable(path);
        return {TPngStatus::CannotOpen, "Cannot read " + path + (why.empty() ? "" : ": " + why)};
    }
    uint8_t signature[8] = {};
    if (file->Read(signature, sizeof signature) != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0)
        return {TPngStatus::Damaged, path + " is not a PNG file"};
    try {
        auto reading = std::make_unique<TReading>();
        reading->File = file.get();
        reading->Sink = &sink;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reading.get(), OnError, OnWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            return {TPngStatus::OutOfMemory, "Not enough memory to read " + path};
        }
        const bool read = Decode(png, info, *reading);
        png_destroy_read_struct(&png, &info, nullptr);
        if (read)
            return {};
        if (!reading->SinkError.empty())
            return {reading->Inexact ? TPngStatus::Damaged : TPngStatus::Refused, path + ": " + reading->SinkError};
        if (std::strstr(reading->Text, "memory"))
            return {TPngStatus::OutOfMemory, "Not enough memory to read " + path};
        return {TPngStatus::Damaged, path + " is damaged: " + reading->Text};
    } catch (const std::bad_alloc&) {
        return {TPngStatus::OutOfMemory, "Not enough memory to read " + path};
    }
}

} // namespace TilesetExport
