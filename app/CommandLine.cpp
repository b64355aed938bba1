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

// The options the toolkit also takes as -NAME=VALUE, in one argument.
const QSet<QString>& ToolkitOptionsWithJoinedValue()
{
    static const QSet<QString> options = {"style", "stylesheet"};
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
        if (!name.isEmpty() && name.contains(QLatin1Char('=')) &&
            ToolkitOptionsWithJoinedValue().contains(name.section(QLatin1Char('='), 0, 0)))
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
        } else if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            result.Help = true;
        } else if (options && argument == QLatin1String("--version")) {
            result.Version = true;
        } else {
            result.Arguments << argument;
        }
    }
    return result;
}

QString HelpText()
{
    return QStringLiteral(R"(Usage: TileSetViewer [FILE.tnx]
       TileSetViewer --screenshot OUTPUT.png [FILE.tnx]

Shows every tile of a Tarnix tileset, ten to a row, in one window. FILE is opened as
soon as the window appears; a FILE that does not exist is reported. While a viewer is
open, a second start hands FILE to it and ends.

Options:
  --screenshot OUTPUT.png  render the window with FILE opened to OUTPUT.png and end,
                           without touching the window's stored placement; without a
                           display the window is rendered offscreen
  -h, --help               print this help and end
  --version                print the version and end
  --                       every argument after it is a file

The window's size, position and state are kept in
$XDG_CONFIG_HOME/Orlundsoft/TarnixTileSetViewer.conf (default ~/.config/...).
)");
}

QString VersionText()
{
    return QStringLiteral("TileSetViewer %1\n").arg(QStringLiteral(TNX_VERSION));
}

bool NamesExistingFile(const QString& path)
{
    return IsExistingFile(path.toStdU16String());
}
