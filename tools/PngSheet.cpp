#include "PngSheet.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace TilesetExport {

namespace {

// libpng reports errors by calling back; the callback leaves through longjmp, so the
// function that calls libpng holds nothing that needs a destructor.
struct TPngFailure {
    std::jmp_buf Jump;
    char Text[256];
    int Errno;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<TPngFailure*>(png_get_error_ptr(png));
    failure->Errno = errno;
    std::snprintf(failure->Text, sizeof failure->Text, "%s", message);
    std::longjmp(failure->Jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Encodes the sheet into file. The 0x00BBGGRR pixels go to libpng row by row straight
// from the bitmap, libpng dropping the unused byte, so no copy of the sheet is made.
bool EncodePng(std::FILE* file, const TBitmap32& sheet, TPngFailure& failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(failure.Text, sizeof failure.Text, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        std::snprintf(failure.Text, sizeof failure.Text, "out of memory");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(failure.Jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(sheet.Width()), static_cast<png_uint_32>(sheet.Height()),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // In memory a pixel is R, G, B, 0 on a little-endian machine and 0, B, G, R otherwise.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
        png_set_bgr(png);
    }
    for (int y = 0; y < sheet.Height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(sheet.ScanLine(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The system's reason when there is one (a full disk, a missing folder), else libpng's.
std::string Reason(int error, const char* fallback = "write error")
{
    return error != 0 ? std::string(std::strerror(error)) : std::string(fallback);
}

// The permissions a newly created file gets (mkstemp makes its file private).
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

std::string WriteSheetPng(const TBitmap32& sheet, const std::string& path)
{
    if (sheet.Empty())
        return "There is no sheet to write";
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // A hidden name beside the output: the rename is then within one file system.
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return "Cannot write " + path + ": " + Reason(errno);

    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return "Cannot write " + path + ": " + Reason(error);
    }
    TPngFailure failure{};
    errno = 0;
    bool written = EncodePng(file, sheet, failure);
    int error = failure.Errno;
    if (written && (std::fflush(file) != 0 || ::fchmod(fd, NewFileMode()) != 0 || ::fsync(fd) != 0)) {
        written = false;
        error = errno;
    }
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return "Cannot write " + path + ": " + Reason(error, failure.Text[0] ? failure.Text : "write error");
    }
    return "";
}

} // namespace TilesetExport
