/*
 * Pins how a command line is read, by tables of arguments and expected results.
 * ArgumentsWithoutToolkitOptions takes the raw argc and argv and drops what belongs to Qt; Parse
 * takes a list that still begins with the program name and sorts it into files, options and an
 * error. The two are tested apart, each row on its own.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// The program name and the "--" are not among the files, and what follows "--" is a name even if
// it looks like an option. A missing value sets Error but keeps the files already read.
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
        const ViewerCommandLine::TParsed parsed = ViewerCommandLine::Parse(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.Arguments, c.files) << shown;
        EXPECT_EQ(parsed.ScreenshotPath, c.screenshot) << shown;
        // Only the presence of an error is compared, so its wording is free to change.
        EXPECT_EQ(!parsed.Error.isEmpty(), c.error) << shown;
    }
}

} // namespace

namespace {

TEST(CommandLine, HelpAndVersion)
{
    struct Case {
        QStringList arguments;
        bool help;
        bool version;
        QStringList files;
    };
    // Help does not end the parse: "-h a.tnx" still yields a.tnx.
    const Case cases[] = {
        {{"viewer", "--help"}, true, false, {}},
        {{"viewer", "-h", "a.tnx"}, true, false, {"a.tnx"}},
        {{"viewer", "--version"}, false, true, {}},
        {{"viewer", "--", "--help"}, false, false, {"--help"}},
        {{"viewer", "a.tnx"}, false, false, {"a.tnx"}},
    };
    for (const Case& c : cases) {
        const ViewerCommandLine::TParsed parsed = ViewerCommandLine::Parse(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.Help, c.help) << shown;
        EXPECT_EQ(parsed.Version, c.version) << shown;
        EXPECT_EQ(parsed.Arguments, c.files) << shown;
    }
    EXPECT_TRUE(ViewerCommandLine::HelpText().startsWith("Usage: TileSetViewer"));
    EXPECT_TRUE(ViewerCommandLine::VersionText().startsWith("TileSetViewer 1."));
}

TEST(CommandLine, ToolkitOptionsAreNotArguments)
{
    // "-platform" takes the next word with it while "-reverse" stands alone, so the a.tnx behind
    // it stays. "-stylish=x" shows that a joined option is matched by its whole name, not by a
    // prefix. Unlike in Parse, "--" is kept.
    const std::pair<std::vector<std::string>, QStringList> cases[] = {
        {{"viewer", "a.tnx"}, {"viewer", "a.tnx"}},
        {{"viewer", "-platform", "offscreen", "a.tnx"}, {"viewer", "a.tnx"}},
        {{"viewer", "--style", "fusion", "-reverse", "a.tnx", "b.tnx"}, {"viewer", "a.tnx", "b.tnx"}},
        {{"viewer", "--", "-style", "x"}, {"viewer", "--", "-style", "x"}},
        {{"viewer", "-platform"}, {"viewer", "-platform"}}, // no value: not the toolkit's
        {{"viewer", "-unknown", "a.tnx"}, {"viewer", "-unknown", "a.tnx"}},
        // The toolkit's joined form, -style=NAME, is its own too.
        {{"viewer", "-style=fusion", "a.tnx"}, {"viewer", "a.tnx"}},
        {{"viewer", "--style=fusion", "-stylesheet=dark.qss", "a.tnx"}, {"viewer", "a.tnx"}},
        {{"viewer", "-stylish=x", "a.tnx"}, {"viewer", "-stylish=x", "a.tnx"}},
        {{"viewer", "--", "-style=fusion"}, {"viewer", "--", "-style=fusion"}},
    };
    for (const auto& [raw, expected] : cases) {
        std::vector<char*> argv;
        // The pointers reach into the strings of raw, which are const: they must outlive the call,
        // and the callee must not write through them.
        for (const std::string& argument : raw)
            argv.push_back(const_cast<char*>(argument.c_str()));
        EXPECT_EQ(ViewerCommandLine::ArgumentsWithoutToolkitOptions(static_cast<int>(argv.size()), argv.data()), expected)
            << expected.join(' ').toStdString();
    }
}

} // namespace
