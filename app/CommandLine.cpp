#include "CommandLine.h"

#include "platform/NativePath.h"

#include <QSet>

namespace {

// The options Qt's application objects take for themselves, with one or two dashes.
const QSet<QString>& ToolkitOptionsWithValue()
{
    static const QSet<QString> options = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
        "qwindowtitle", "style", "stylesheet", "session", "display", "geometry", "name", "title",
        "visual", "qmljsdebugger",
    };
    return options;
}

const QSet<QString>& ToolkitFlags()
{
    static const QSet<QString> flags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    return flags;
}

QString OptionName(const QString& argument)
{
    if (argument.startsWith(QLatin1String("--")))
        return argument.mid(2);
    if (argument.startsWith(QLatin1Char('-')))
        return argument.mid(1);
    return {};
}

} // namespace

QStringList ArgumentsWithoutToolkitOptions(int argc, char* argv[])
{
    QStringList result;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        // Names that are not valid UTF-8 must still name their files.
        const QString argument = QString::fromStdU16String(PathFromNative(argv[i]));
        const QString name = i > 0 && options ? OptionName(argument) : QString();
        if (argument == QLatin1String("--"))
            options = false;
        if (!name.isEmpty() && ToolkitOptionsWithValue().contains(name) && i + 1 < argc) {
            ++i;
            continue;
        }
        if (!name.isEmpty() && ToolkitFlags().contains(name))
            continue;
        result << argument;
    }
    return result;
}

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine result;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && argument == QLatin1String(ScreenshotOption)) {
            if (i + 1 == arguments.size()) {
                result.Error = QStringLiteral("%1 needs the path of the PNG file to write").arg(ScreenshotOption);
                return result;
            }
            result.ScreenshotPath = arguments[++i];
        } else {
            result.Arguments << argument;
        }
    }
    return result;
}

bool NamesExistingFile(const QString& path)
{
    return IsExistingFile(path.toStdU16String());
}
