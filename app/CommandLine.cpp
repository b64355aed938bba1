/*
 * Carries the core command-line rules over to Qt: arguments are turned into native bytes, the core
 * functions decide on them, and the results come back as Qt strings.
 */
#include "CommandLine.h"

#include "core/CommandLine.h"
#include "platform/NativePath.h"

namespace ViewerCommandLine {

namespace {

QString Shown(const std::string& bytes)
{
    return QString::fromStdU16String(PathFromNative(bytes));
}

std::vector<std::string> Native(const QStringList& arguments)
{
    std::vector<std::string> native;
    for (const QString& argument : arguments)
        native.push_back(NativeFromPath(argument.toStdU16String()));
    return native;
}

} // namespace

QString HelpText()
{
    // The leading :: reaches the core function; the bare name would find this one and recurse
    // without end.
    return QString::fromStdString(::HelpText());
}

QString VersionText()
{
    return QString::fromStdString(::VersionText());
}

TParsed Parse(const QStringList& arguments)
{
    const TCommandLine parsed = ParseCommandLine(Native(arguments));
    TParsed result;
    for (const std::string& argument : parsed.Arguments)
        result.Arguments << Shown(argument);
    result.ScreenshotPath = Shown(parsed.ScreenshotPath);
    result.Help = parsed.Help;
    result.Version = parsed.Version;
    // A message, not a path, so it is decoded as UTF-8 instead of going through Shown.
    result.Error = QString::fromStdString(parsed.Error);
    return result;
}

QStringList ArgumentsWithoutToolkitOptions(int argc, char* argv[])
{
    QStringList result;
    // The range stops before argv[argc], a null pointer that no std::string can be built from.
    for (const std::string& argument : ::ArgumentsWithoutToolkitOptions(std::vector<std::string>(argv, argv + argc)))
        result << Shown(argument);
    return result;
}

} // namespace ViewerCommandLine

bool NamesExistingFile(const QString& path)
{
    return IsExistingFile(path.toStdU16String());
}
