/*
 * Tests the record by which a second start hands its path to a running viewer, from the text to
 * the bytes on the wire and back. MakeCopyData builds a record, EncodeCopyData frames it,
 * TCopyDataReader cuts the stream into records again, and ReceivedText, TrimToPath and
 * ActivationToken read them. The last test covers the conversion between native names and UTF-16
 * that the path goes through at both ends.
 */
#include "platform/CopyData.h"
#include "platform/NativePath.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sets cbData apart from the bytes held, so that a record can claim more or less than it has.
TCopyDataStruct Record(const std::vector<uint8_t>& bytes, uint32_t cbData)
{
    TCopyDataStruct r;
    r.cbData = cbData;
    r.lpData = bytes;
    return r;
}

std::vector<uint8_t> Utf16Bytes(std::u16string_view text)
{
    return MakeCopyData(text).lpData;
}

TEST(CopyData, ReceivedPathTable)
{
    struct Case {
        const char* name;
        TCopyDataStruct record;
        std::u16string path;
    };
    // The length 13 is given because the literal would otherwise end at its zero: 8 units of path,
    // the zero, then 4 units that must not be read.
    const auto withZeroInside = Utf16Bytes(std::u16string(u"C:\\a.tnx\0.bak", 13));
    // The expected paths end four units from the last dot that has something behind it, or at the
    // end of the text if that comes first. So "a.tnxbak" is cut to "a.tnx", "castle." has no such
    // dot and gives nothing, and "a.b." counts from its first dot and stays whole. A cbData of 9
    // holds four whole units, "x.tn"; one of 400 is bounded by the 10 bytes present.
    const Case cases[] = {
        {"full path", MakeCopyData(u"/home/me/castle.tnx"), u"/home/me/castle.tnx"},
        {"longer extension cut", MakeCopyData(u"C:\\t\\a.tnxbak"), u"C:\\t\\a.tnx"},
        {"short extension whole", MakeCopyData(u"C:\\t\\a.b"), u"C:\\t\\a.b"},
        {"dot in a folder only", MakeCopyData(u"C:\\my.dir\\castle"), u"C:\\my.dir"},
        {"no dot", MakeCopyData(u"C:\\t\\castle"), u""},
        {"dot last", MakeCopyData(u"C:\\t\\castle."), u""},
        {"dot last after an earlier one", MakeCopyData(u"a.b."), u"a.b."},
        {"one unit", MakeCopyData(u"."), u""},
        {"empty block", MakeCopyData(u""), u""},
        {"zero unit inside", Record(withZeroInside, static_cast<uint32_t>(withZeroInside.size())), u"C:\\a.tnx"},
        {"odd byte count drops the half unit", Record(Utf16Bytes(u"x.tnx"), 9), u"x.tn"},
        {"cbData shorter than the bytes", Record(Utf16Bytes(u"a.tnx/more"), 10), u"a.tnx"},
        {"cbData longer than the bytes", Record(Utf16Bytes(u"a.tnx"), 400), u"a.tnx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimToPath(ReceivedText(c.record)), c.path) << c.name;
}

TEST(CopyData, FramingKeepsRecordsApart)
{
    const auto a = EncodeCopyData(MakeCopyData(u"one.tnx"));
    const auto b = EncodeCopyData(MakeCopyData(u""));
    std::vector<uint8_t> wire = a;
    wire.insert(wire.end(), b.begin(), b.end());

    // Byte by byte, as a slow client would send it.
    TCopyDataReader reader;
    std::vector<std::u16string> texts;
    for (uint8_t byte : wire) {
        ASSERT_TRUE(reader.Append(&byte, 1));
        // Next is called until it has nothing more, since one Append could complete several
        // records. The empty second record must still come out, as an empty text.
        while (auto record = reader.Next())
            texts.push_back(ReceivedText(*record));
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"one.tnx", u""}));

    // Needed() counts the bytes that make the record whole, so a reader can stop right there.
    TCopyDataReader exact;
    size_t taken = 0;
    while (exact.Needed() > 0) {
        // Needed is asked again before each piece, and pieces of at most 5 bytes make the record
        // arrive in several steps. The wire holds a second record behind the first, so asking for
        // too much would show in taken.
        const size_t n = std::min<size_t>(exact.Needed(), 5);
        ASSERT_TRUE(exact.Append(wire.data() + taken, n));
        taken += n;
    }
    EXPECT_EQ(taken, a.size());
    EXPECT_EQ(ReceivedText(*exact.Next()), u"one.tnx");
    // This is the first reader: two records taken out must leave no bytes behind.
    EXPECT_EQ(reader.Pending(), 0u);

    // A record cut short yields nothing.
    TCopyDataReader truncated;
    ASSERT_TRUE(truncated.Append(a.data(), a.size() - 1));
    EXPECT_FALSE(truncated.Next().has_value());
}

TEST(CopyData, OversizedRecordIsMalformed)
{
    // The limit itself is still accepted; one byte more is refused.
    TCopyDataStruct longest;
    longest.cbData = MaxCopyDataBytes;
    longest.lpData.assign(MaxCopyDataBytes, 'a');
    TCopyDataReader ok;
    const auto wire = EncodeCopyData(longest);
    ASSERT_TRUE(ok.Append(wire.data(), wire.size()));
    EXPECT_TRUE(ok.Next().has_value());

    TCopyDataStruct tooLong;
    tooLong.cbData = MaxCopyDataBytes + 1;
    const auto header = EncodeCopyData(tooLong); // the header alone says enough
    TCopyDataReader reader;
    EXPECT_FALSE(reader.Append(header.data(), header.size()));
    EXPECT_TRUE(reader.Malformed());
    EXPECT_FALSE(reader.Next().has_value());
    // A refused record leaves nothing buffered, and the reader stays malformed instead of looking
    // for a next record.
    EXPECT_EQ(reader.Pending(), 0u);
}

// The start's activation token travels after the path and its zero unit, so that the path
// reads as designed; a token that could not travel whole and plain is left out.
TEST(CopyData, AnActivationTokenTravelsBehindThePath)
{
    struct Case {
        const char* name;
        std::string token;
        std::string received; // the token the receiver reads
    };
    const Case cases[] = {
        {"a startup id", "xfce4-panel/|usr|bin|TileSetViewer/1234-0-host_TIME81234", "xfce4-panel/|usr|bin|TileSetViewer/1234-0-host_TIME81234"},
        {"none", "", ""},
        {"a space", "id with space", ""},
        {"a quote", "id\"x", ""},
        {"a control character", "id\x1b]2;x", ""},
        {"not ASCII", "caf\xc3\xa9", ""},
        {"too long", std::string(MaxActivationTokenUnits + 1, 'a'), ""},
        {"just long enough", std::string(MaxActivationTokenUnits, 'a'), std::string(MaxActivationTokenUnits, 'a')},
    };
    // The path must arrive whole whatever becomes of the token. A token that is refused is left
    // out entirely, not shortened, and dwData then stays 0.
    for (const Case& c : cases) {
        const TCopyDataStruct record = MakeCopyData(u"/sets/castle.tnx", c.token);
        EXPECT_EQ(ReceivedText(record), u"/sets/castle.tnx") << c.name;
        EXPECT_EQ(ActivationToken(record), c.received) << c.name;
        EXPECT_EQ(record.dwData, c.received.empty() ? 0u : CopyDataWithActivationToken) << c.name;
        if (c.received.empty()) {
            // 16 units make 32 bytes: without a token not even the separating zero is added, so
            // the record is the same as one made with no token.
            EXPECT_EQ(record.cbData, 2 * std::u16string_view(u"/sets/castle.tnx").size()) << c.name;
        }
    }
    // A designed record carries none, whatever follows a zero unit in it.
    TCopyDataStruct designed = MakeCopyData(std::u16string(u"/a.tnx\0token", 12));
    // dwData alone decides whether the units behind the zero are a token; the same bytes give
    // "token" once it is set.
    EXPECT_EQ(ActivationToken(designed), "");
    designed.dwData = CopyDataWithActivationToken;
    EXPECT_EQ(ActivationToken(designed), "token");
}

TEST(NativePath, EveryNameComesBackAsItsBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string path; // empty: only the round trip is checked
    };
    // A byte that is not part of valid UTF-8 becomes the unit 0xDC00 plus its value, so 0xE9 gives
    // U+DCE9. An encoded surrogate counts as invalid and is escaped byte by byte; otherwise it
    // could not be told from such an escape on the way back. Zero is left out of "every byte", as
    // no file name can hold it and ReceivedText stops there.
    const Case cases[] = {
        {"ASCII", "/sets/castle.tnx", u"/sets/castle.tnx"},
        {"valid UTF-8", "/sets/ch\xc3\xa2teau \xe2\x82\xac \xf0\x9f\x8f\xb0.tnx", u"/sets/ch\u00e2teau \u20ac \U0001F3F0.tnx"},
        {"Latin-1 byte", "/sets/caf\xe9.tnx", u"/sets/caf\xdce9.tnx"},
        {"stray continuation bytes", "\x80\xbf", u"\xdc80\xdcbf"},
        {"sequence cut short", "a\xe2\x82", u"a\xdce2\xdc82"},
        {"overlong slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
        {"encoded surrogate", "\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", {}},
        {"every byte", [] { std::string all; for (int b = 1; b < 256; ++b) all += static_cast<char>(b); return all; }(), {}},
    };
    for (const Case& c : cases) {
        const std::u16string path = PathFromNative(c.bytes);
        if (!c.path.empty()) {
            EXPECT_EQ(path, c.path) << c.name;
        }
        EXPECT_EQ(NativeFromPath(path), c.bytes) << c.name;
        // Through the record, as a second start sends it.
        EXPECT_EQ(NativeFromPath(ReceivedText(MakeCopyData(path))), c.bytes) << c.name;
    }
    // A lone high surrogate stands for no byte, so it comes out as the UTF-8 of U+FFFD and the
    // text after it is kept.
    EXPECT_EQ(NativeFromPath(u"\xd800x"), "\xef\xbf\xbdx"); // a surrogate PathFromNative never gives
}

} // namespace
