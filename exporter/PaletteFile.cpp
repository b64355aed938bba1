/*
 * Builds a palette file in memory in one of three formats and writes it out through a pending
 * file. PaletteFormatOf chooses the format from the path's suffix, but WritePaletteFile takes the
 * format as given and does not compare it with the path. The bytes are complete before the file is
 * created, and the target counts as written only after Commit succeeds.
 */
#include "PaletteFile.h"

#include "platform/FileCommit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace TilesetExport {

std::optional<TPaletteFormat> PaletteFormatOf(std::string_view path)
{
    if (path.size() < 4)
        return std::nullopt;
    std::string suffix(path.substr(path.size() - 4));
    // Lowers ASCII letters only, whatever the locale, so ".GPL" and ".Gpl" both match.
    for (char& c : suffix)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (suffix == ".gpl")
        return TPaletteFormat::Gpl;
    if (suffix == ".pal")
        return TPaletteFormat::JascPal;
    if (suffix == ".act")
        return TPaletteFormat::Act;
    return std::nullopt;
}

std::string PaletteFileBytes(const TPalette& palette, TPaletteFormat format, std::string_view name)
{
    std::string out;
    char line[64];
    switch (format) {
    case TPaletteFormat::Gpl: {
        std::string plain;
        for (const char c : name)
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
                plain += c;
        out = "GIMP Palette\nName: " + plain + "\nColumns: 16\n#\n";
        for (size_t i = 0; i < palette.size(); ++i) {
            // Channels are padded to three places, so 255, 128, 0 at index 7 gives "255 128   0",
            // a tab and "Index 7", well within line.
            std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", palette[i].Red, palette[i].Green,
                          palette[i].Blue, i);
            out += line;
        }
        break;
    }
    case TPaletteFormat::JascPal:
        // Every line ends in CR LF, header and colours alike, and the count comes from the palette
        // itself.
        out = "JASC-PAL\r\n0100\r\n" + std::to_string(palette.size()) + "\r\n";
        for (const auto& c : palette) {
            std::snprintf(line, sizeof line, "%d %d %d\r\n", c.Red, c.Green, c.Blue);
            out += line;
        }
        break;
    case TPaletteFormat::Act:
        // 256 red, green, blue triples and nothing else: the form every reader takes.
        for (const auto& c : palette) {
            // Raw bytes, not text: a channel of 0 is appended as a zero byte, so the result must
            // be handled by its size, never as a C string.
            out += static_cast<char>(c.Red);
            out += static_cast<char>(c.Green);
            out += static_cast<char>(c.Blue);
        }
        break;
    }
    return out;
}

TWriteResult WritePaletteFile(const TPalette& palette, TPaletteFormat format, const std::string& path,
                              std::string_view name)
{
    const std::string bytes = PaletteFileBytes(palette, format, name);
    FileCommit::TPendingFile file;
    if (const FileCommit::TResult created = file.Create(path); !created.Ok())
        return {TWriteStatus::WriteFailed, "Cannot write " + path + ": " + created.Message()};
    // A short write returns before Commit, so an incomplete palette is never committed.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size())
        return {TWriteStatus::WriteFailed, "Cannot write " + path + ": " + std::strerror(errno)};
    if (const FileCommit::TResult committed = file.Commit(); !committed.Ok())
        return {TWriteStatus::WriteFailed, "Cannot write " + path + ": " + committed.Message()};
    return {};
}

} // namespace TilesetExport
