#include "CommandLine.h"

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
