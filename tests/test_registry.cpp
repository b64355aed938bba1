#include "TestSupport.h"

#include "platform/TRegistry.h"

#include <QFile>
#include <QSettings>

#include <fstream>
#include <optional>
#include <sstream>

#include <sys/stat.h>

namespace {

const QString Key = QStringLiteral("Software\\Orlundsoft\\TarnixTileSetViewer\\");

// The value as a 32-bit integer; none when it is missing or no integer.
std::optional<int32_t> Integer(const TRegistry& registry, const QString& name)
{
    int32_t value = 0;
    return registry.ReadInteger(name, value).Ok() ? std::optional(value) : std::nullopt;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", FDir.Path().c_str(), 1); }
    std::string SettingsFile() const { return FDir.File("Orlundsoft/TarnixTileSetViewer.conf"); }
    std::string Read() const
    {
        std::ifstream in(SettingsFile());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& text) const
    {
        std::filesystem::create_directories(FDir.Path() / "Orlundsoft");
        std::ofstream(SettingsFile()) << text;
    }

    TTempDir FDir;
};

TEST_F(Registry, TheKeyIsTheSettingsFile)
{
    EXPECT_EQ(TRegistry::KeyLocation(Key).toStdString(), SettingsFile());
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey(Key, false));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    EXPECT_TRUE(registry.OpenKey(Key, true));
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
    EXPECT_FALSE(registry.ValueExists("Width"));
}

// A group is replaced whole; the values outside it, even ones that are no integers, stay
// as they were written, and so does another group.
TEST_F(Registry, AGroupIsReplacedWholeAndTheRestStays)
{
    Write("[General]\nWidth=640\nState=junk\n\n[Other]\nZoom=2\n\n[List]\n1=/a/old.tnx\n2=/b/gone.tnx\n");
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key, false));
        EXPECT_EQ(registry.ReadGroup("List"), (QVariantMap{{"1", "/a/old.tnx"}, {"2", "/b/gone.tnx"}}));
        ASSERT_TRUE(registry.WriteGroup("List", {{"1", "/c/new & odd, name=.tnx"}}).Ok());
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key, false));
    EXPECT_EQ(registry.ReadGroup("List"), (QVariantMap{{"1", "/c/new & odd, name=.tnx"}}));
    EXPECT_EQ(registry.ReadGroup("Other"), (QVariantMap{{"Zoom", "2"}}));
    EXPECT_EQ(Integer(registry, "Width"), 640);
    EXPECT_EQ(Integer(registry, "State"), std::nullopt);
    EXPECT_TRUE(registry.ValueExists("State"));
    {
        const TDiskFull full(0);
        EXPECT_EQ(registry.WriteGroup("List", {}).Status, TRegistryStatus::NotStored);
    }
    EXPECT_EQ(registry.ReadGroup("List").size(), 1);
}

TEST_F(Registry, WritesAndReadsBack32BitIntegers)
{
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key, true));
        ASSERT_TRUE(registry.WriteInteger("Width", 640).Ok());
        ASSERT_TRUE(registry.WriteInteger("Left", -8).Ok());
        ASSERT_TRUE(registry.WriteInteger("Top", std::numeric_limits<int32_t>::min()).Ok());
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key, false));
    EXPECT_TRUE(registry.ValueExists("Width"));
    EXPECT_FALSE(registry.ValueExists("Height"));
    EXPECT_EQ(Integer(registry, "Width"), 640);
    EXPECT_EQ(Integer(registry, "Left"), -8);
    EXPECT_EQ(Integer(registry, "Top"), std::numeric_limits<int32_t>::min());
}

TEST_F(Registry, AValueThatIsNoIntegerGivesAnErrorNamingIt)
{
    Write("[General]\nWidth=wide\nHeight=99999999999\nLeft=1.5\nTop=\"\"\nState=2\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key, false));
    for (const char* name : {"Width", "Height", "Left", "Top"}) {
        EXPECT_TRUE(registry.ValueExists(name));
        int32_t value = 7;
        const TRegistryResult read = registry.ReadInteger(name, value);
        EXPECT_EQ(read.Status, TRegistryStatus::NotAnInteger) << name;
        EXPECT_EQ(value, 7) << name;
        EXPECT_NE(read.Message.find(std::string("\"") + name + "\""), std::string::npos) << read.Message;
    }
    int32_t missing = 7;
    EXPECT_EQ(registry.ReadInteger("Right", missing).Status, TRegistryStatus::Missing);
    EXPECT_EQ(Integer(registry, "State"), 2);
}

TEST_F(Registry, AWriteThatCannotBeStoredFailsAndKeepsTheOldFile)
{
    Write("[General]\nWidth=100\n");
    const std::string before = Read();
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key, true));
    // Replace the folder by one we cannot write into: a file in its place.
    std::filesystem::rename(FDir.Path() / "Orlundsoft", FDir.Path() / "moved");
    std::ofstream(FDir.File("Orlundsoft")) << "x";
    const TRegistryResult written = registry.WriteInteger("Width", 200);
    EXPECT_EQ(written.Status, TRegistryStatus::NotStored);
    EXPECT_NE(written.Message.find("\"Width\""), std::string::npos) << written.Message;
    std::ifstream old(FDir.File("moved/TarnixTileSetViewer.conf"));
    std::stringstream s;
    s << old.rdbuf();
    EXPECT_EQ(s.str(), before);

    TRegistry none;
    EXPECT_FALSE(none.OpenKey(Key, true));
    EXPECT_EQ(none.WriteInteger("Width", 1).Status, TRegistryStatus::NotOpen);
}

ino_t Inode(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Every write stores the whole key anew: a complete new file takes the old one's place, or
// nothing changes. Qt 6.4's QSettings alone would put a file cut short in place on a full disk.
TEST_F(Registry, AWriteReplacesTheFileWholeOrLeavesItAsItWas)
{
    const std::string note(400, 'n'); // makes the file outgrow the limit below
    Write("[General]\nWidth=100\nNote=" + note + "\n[Other]\nKept=yes\n");
    const ino_t old = Inode(SettingsFile());
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key, true));
    ASSERT_TRUE(registry.WriteInteger("Height", 200).Ok());
    EXPECT_NE(Inode(SettingsFile()), old); // a new file, not the old one rewritten
    const std::string before = Read();
    EXPECT_NE(before.find("Note=" + note + "\n"), std::string::npos) << before;
    EXPECT_NE(before.find("[Other]\nKept=yes\n"), std::string::npos) << before;

    {
        const TDiskFull full(300);
        const TRegistryResult written = registry.WriteInteger("Width", 300);
        EXPECT_EQ(written.Status, TRegistryStatus::NotStored);
        EXPECT_NE(written.Message.find("\"Width\""), std::string::npos) << written.Message;
    }
    EXPECT_EQ(Read(), before);
    // Nothing is left behind beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.Path() / "Orlundsoft"),
                            std::filesystem::directory_iterator()),
              1);

    // The failed value was not taken for stored: the next write stores the others as they were.
    ASSERT_TRUE(registry.WriteInteger("Left", 5).Ok());
    TRegistry reread;
    ASSERT_TRUE(reread.OpenKey(Key, false));
    EXPECT_EQ(Integer(reread, "Width"), 100);
    EXPECT_EQ(Integer(reread, "Height"), 200);
    EXPECT_EQ(Integer(reread, "Left"), 5);
}

} // namespace

namespace {

// A file too large for settings is never parsed: OpenKey takes it for missing; a key opened
// anew ignores whatever the file held, and its writes make a file of their own values only.
TEST_F(Registry, ALargeOrDamagedFileIsNeitherReadNorKeptByAKeyOpenedAnew)
{
    const std::pair<const char*, std::string> cases[] = {
        {"too large", "[General]\nWidth=640\nNote=" + std::string(TRegistry::MaxFileSize, 'n') + "\n"},
        {"a stray line", "=1\n[General]\nWidth=640\n"},
        {"binary", std::string("\0\x01\xff[=]\n\x80", 9) + "Width=640\n"},
    };
    for (const auto& [name, text] : cases) {
        Write(text);
        const bool large = text.size() > TRegistry::MaxFileSize;
        EXPECT_EQ(TRegistry::FileTooLarge(Key), large) << name;
        {
            TRegistry registry;
            EXPECT_EQ(registry.OpenKey(Key, false), !large) << name;
        }
        {
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKeyAnew(Key)) << name;
            EXPECT_FALSE(registry.ValueExists("Width")) << name;
            ASSERT_TRUE(registry.WriteInteger("Height", 480).Ok()) << name;
        }
        EXPECT_EQ(Read(), "[General]\nHeight=480\n") << name;
        EXPECT_FALSE(TRegistry::FileTooLarge(Key)) << name;
    }
}

} // namespace
