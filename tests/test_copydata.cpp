#include "platform/CopyData.h"

#include <gtest/gtest.h>

namespace {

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
    const auto withZeroInside = Utf16Bytes(std::u16string(u"C:\\a.tnx\0.bak", 13));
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
        while (auto record = reader.Next())
            texts.push_back(ReceivedText(*record));
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"one.tnx", u""}));
    EXPECT_EQ(reader.Pending(), 0u);

    // A record cut short yields nothing.
    TCopyDataReader truncated;
    ASSERT_TRUE(truncated.Append(a.data(), a.size() - 1));
    EXPECT_FALSE(truncated.Next().has_value());
}

TEST(CopyData, OversizedRecordIsMalformed)
{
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
    EXPECT_EQ(reader.Pending(), 0u);
}

} // namespace
