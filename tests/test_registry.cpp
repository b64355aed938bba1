#include "TestSupport.h"

#include "platform/TRegistry.h"

#include <QFile>
#include <QSettings>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

const QString Key = QStringLiteral("Software\\Orlundsoft\\TarnixTileSetViewer\\");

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
        registry.WriteGroup("List", {{"1", "/c/new & odd, name=.tnx"}});
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key, false));
    EXPECT_EQ(registry.ReadGroup("List"), (QVariantMap{{"1", "/c/new & odd, name=.tnx"}}));
    EXPECT_EQ(registry.ReadGroup("Other"), (QVariantMap{{"Zoom", "2"}}));
    EXPECT_EQ(registry.ReadInteger("Width"), 640);
    EXPECT_THROW(registry.ReadInteger("State"), ERegistryException);
    EXPECT_TRUE(registry.ValueExists("State"));
    {
        const TDiskFull full(0);
        EXPECT_THROW(registry.WriteGroup("List", {}), ERegistryException);
    }
    EXPECT_EQ(registry.ReadGroup("List").size(), 1);
}

TEST_F(Registry, WritesAndReadsBack32BitIntegers)
{
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key, true));
        registry.WriteInteger("Width", 640);
        registry.WriteInteger("Left", -8);
        registry.WriteInteger("Top", std::numeric_limits<int32_t>::min());
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key, false));
    EXPECT_TRUE(registry.ValueExists("Width"));
    EXPECT_FALSE(registry.ValueExists("Height"));
    EXPECT_EQ(registry.ReadInteger("Width"), 640);
    EXPECT_EQ(registry.ReadInteger("Left"), -8);
    EXPECT_EQ(registry.ReadInteger("Top"), std::numeric_limits<int32_t>::min());
}

TEST_F(Registry, AValueThatIsNoIntegerRaisesAnErrorNamingIt)
{
    Write("[General]\nWidth=wide\nHeight=99999999999\nLeft=1.5\nTop=\"\"\nState=2\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key, false));
    for (const char* name : {"Width", "Height", "Left", "Top"}) {
        EXPECT_TRUE(registry.ValueExists(name));
        try {
            registry.ReadInteger(name);
            ADD_FAILURE() << name << " read as an integer";
        } catch (const ERegistryException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + name + "\""), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(registry.ReadInteger("State"), 2);
}

TEST_F(Registry, AWriteThatCannotBeStoredRaisesAndKeepsTheOldFile)
{
    Write("[General]\nWidth=100\n");
    const std::string before = Read();
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key, true));
    // Replace the folder by one we cannot write into: a file in its place.
    std::filesystem::rename(FDir.Path() / "Orlundsoft", FDir.Path() / "moved");
    std::ofstream(FDir.File("Orlundsoft")) << "x";
    try {
        registry.WriteInteger("Width", 200);
        ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_NE(std::string(e.what()).find("\"Width\""), std::string::npos) << e.what();
    }
    std::ifstream old(FDir.File("moved/TarnixTileSetViewer.conf"));
    std::stringstream s;
    s << old.rdbuf();
    EXPECT_EQ(s.str(), before);

    TRegistry none;
    EXPECT_FALSE(none.OpenKey(Key, true));
    EXPECT_THROW(none.WriteInteger("Width", 1), ERegistryException);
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
    registry.WriteInteger("Height", 200);
    EXPECT_NE(Inode(SettingsFile()), old); // a new file, not the old one rewritten
    const std::string before = Read();
    EXPECT_NE(before.find("Note=" + note + "\n"), std::string::npos) << before;
    EXPECT_NE(before.find("[Other]\nKept=yes\n"), std::string::npos) << before;

    {
        const TDiskFull full(300);
        try {
            registry.WriteInteger("Width", 300);
            ADD_FAILURE() << "no error";
        } catch (const ERegistryException& e) {
            EXPECT_NE(std::string(e.what()).find("\"Width\""), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(Read(), before);
    // Nothing is left behind beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.Path() / "Orlundsoft"),
                            std::filesystem::directory_iterator()),
              1);

    // The failed value was not taken for stored: the next write stores the others as they were.
    registry.WriteInteger("Left", 5);
    TRegistry reread;
    ASSERT_TRUE(reread.OpenKey(Key, false));
    EXPECT_EQ(reread.ReadInteger("Width"), 100);
    EXPECT_EQ(reread.ReadInteger("Height"), 200);
    EXPECT_EQ(reread.ReadInteger("Left"), 5);
}

} // namespace
