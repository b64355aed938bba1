#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, TheScreenshotOptionIsNeverTheFile)
{
    struct Case {
        QStringList arguments;
        QStringList files;
        QString screenshot;
        bool error;
    };
    const Case cases[] = {
        {{"viewer"}, {}, "", false},
        {{"viewer", "a.tnx", "b.tnx"}, {"a.tnx", "b.tnx"}, "", false},
        {{"viewer", "--screenshot", "out.png", "a.tnx"}, {"a.tnx"}, "out.png", false},
        {{"viewer", "a.tnx", "--screenshot", "out.png"}, {"a.tnx"}, "out.png", false},
        {{"viewer", "--", "--screenshot", "x"}, {"--screenshot", "x"}, "", false},
        {{"viewer", "a.tnx", "--screenshot"}, {"a.tnx"}, "", true},
    };
    for (const Case& c : cases) {
        const TCommandLine parsed = ParseCommandLine(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.Arguments, c.files) << shown;
        EXPECT_EQ(parsed.ScreenshotPath, c.screenshot) << shown;
        EXPECT_EQ(!parsed.Error.isEmpty(), c.error) << shown;
    }
}

} // namespace
