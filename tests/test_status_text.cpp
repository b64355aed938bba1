/*
 * Checks the one-line status text built from a path, a raw title field, a tile limit and a sheet
 * height, and the rule that cuts a file name out of a path. Both tests run a table through one
 * call per case and print the path on a mismatch. Some expected names depend on WindowsPaths.
 */
#include "tileset/StatusText.h"

#include <gtest/gtest.h>

namespace {

// Windows paths split at '\\' and ':' too; here those are characters of a name.
#ifdef _WIN32
constexpr bool WindowsPaths = true;
#else
constexpr bool WindowsPaths = false;
#endif

std::string Title(std::string bytes)
{
    // The title field is 32 bytes wide and its text ends at the first NUL, so a leading NUL gives
    // an empty name.
    bytes.resize(32, '\0');
    return bytes;
}

TEST(StatusText, Table)
{
    struct Case {
        std::string path;
        std::string titleField;
        int32_t maxTiles;
        int sheetHeight;
        std::string expected;
    };
    // Each full 32 of height counts ten tiles: 3200 gives 100 rows and 1000 tiles, 31 gives none.
    // A limit of 4096 shows version 1.24, 1024 shows 1.23.
    const Case cases[] = {
        {"/sets/castle.tnx", Title("Castle"), 4096, 3200,
         "File: castle.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: 1000"},
        // 1005 tiles draw 100 full rows; version word 512.
        {"/sets/castle.tnx", Title("Castle"), 1024, 100 * 32,
         "File: castle.tnx   //   Name: Castle   //   Version: 1.23   //   Tilecount: 1000"},
        {"castle.tnx", Title(std::string("\0Castle", 7)), 4096, 32,
         "File: castle.tnx   //   Name:    //   Version: 1.24   //   Tilecount: 10"},
        {"sets/castle.tnx", Title("caf\xE9 \x80"), 4096, 0,
         "File: castle.tnx   //   Name: caf\xC3\xA9 \xE2\x82\xAC   //   Version: 1.24   //   Tilecount: 0"},
        {"/home/me/my sets/a.tnx", std::string(32, 'T'), 1024, 64,
         "File: a.tnx   //   Name: " + std::string(32, 'T') + "   //   Version: 1.23   //   Tilecount: 20"},
        {"C:\\a/b:c\\d.tnx", Title("x"), 4096, 31,
         std::string("File: ") + (WindowsPaths ? "d.tnx" : "b:c\\d.tnx") + "   //   Name: x   //   Version: 1.24   //   Tilecount: 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildStatusText(c.path, c.titleField, c.maxTiles, c.sheetHeight), c.expected) << c.path;
}

TEST(StatusText, FileNamePart)
{
    // The last separator decides: on Windows the colon in /tmp/a:b.tnx comes after the slashes,
    // leaving b.tnx.
    const std::pair<std::string, std::string> cases[] = {
        {"castle.tnx", "castle.tnx"},
        {"D:castle.tnx", WindowsPaths ? "castle.tnx" : "D:castle.tnx"},
        {"a:b.tnx", WindowsPaths ? "b.tnx" : "a:b.tnx"},
        {"/tmp/a:b.tnx", WindowsPaths ? "b.tnx" : "a:b.tnx"},
        {"D:\\sets\\castle.tnx", WindowsPaths ? "castle.tnx" : "D:\\sets\\castle.tnx"},
        {"/tmp/x/castle.tnx", "castle.tnx"},
        {"dir/", ""}, {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(FileNamePart(path), name) << path;
}

} // namespace
