// The entry of the GUI tests: one QApplication on Qt's offscreen platform (unless the
// environment names another), with the user's folders pointed at a temporary one.

#include "TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Every window stores its placement when it is destroyed; each test starts without one.
class TFreshSettings : public testing::EmptyTestEventListener {
public:
    explicit TFreshSettings(std::filesystem::path folder) : FFolder(std::move(folder)) {}
    void OnTestStart(const testing::TestInfo&) override
    {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }

private:
    std::filesystem::path FFolder;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTempDir home;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.File("config")));
    testing::UnitTest::GetInstance()->listeners().Append(new TFreshSettings(home.File("config")));
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(home.Path().string()));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
