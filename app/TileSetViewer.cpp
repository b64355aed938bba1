// The program: one viewer per user, the application object, the main window, the message
// loop, and the orderly end.

#include "app/CommandLine.h"
#include "app/PlainText.h"
#include "platform/FirstFrame.h"
#include "app/Screenshot.h"
#include "app/ViewerApplication.h"
#include "app/SingleInstance.h"
#include "app/TileSetVieverU.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int TerminationPipe[2] = {-1, -1};

// Notices the toolkit prints on every run of some platforms that tell the user nothing: the
// offscreen platform's lack of size hints, and the runtime folder a headless run lacks (the
// viewer makes its own where it needs one). Everything else still reaches the terminal.
QtMessageHandler DefaultMessageHandler = nullptr;

void QuietMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support propagateSizeHints()")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    // What the log says may name files, and reaches a terminal.
    const QString escaped = QString::fromUtf8(TerminalLine(message));
    if (DefaultMessageHandler)
        DefaultMessageHandler(type, context, escaped);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, escaped)));
}

// A run that only renders the window needs no display: without one (and without a platform
// chosen by the user) it draws offscreen rather than abort.
void ChooseOffscreenWithoutDisplay(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void OnTerminationSignal(int)
{
    const char byte = 1;
    (void)!::write(TerminationPipe[1], &byte, 1);
}

// A session that logs out or a `kill` ends the viewer the orderly way, as closing its window
// does: the message loops end, the window is destroyed and stores its placement, exit code 0.
void EndOnTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, TerminationPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(TerminationPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        (void)!::read(TerminationPipe[0], &byte, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    const ViewerCommandLine::TParsed commandLine =
        ViewerCommandLine::Parse(ViewerCommandLine::ArgumentsWithoutToolkitOptions(argc, argv));
    if (!commandLine.Error.isEmpty()) {
        std::fprintf(stderr, "TileSetViewer: %s\nTry 'TileSetViewer --help'.\n", TerminalLine(commandLine.Error).constData());
        return 2;
    }
    if (commandLine.Help || commandLine.Version) {
        std::fputs(qPrintable(commandLine.Help ? ViewerCommandLine::HelpText() : ViewerCommandLine::VersionText()), stdout);
        return 0;
    }
    // A screenshot run renders its own window and ends; it is no viewer to hand files to.
    const bool screenshot = !commandLine.ScreenshotPath.isEmpty();
    if (!screenshot)
        CheckSingleInstance(commandLine.Arguments); // returns in the first instance only
    else
        ChooseOffscreenWithoutDisplay(argc, argv);
    DefaultMessageHandler = qInstallMessageHandler(QuietMessageHandler);

    TViewerApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(DesktopFileName));
    QApplication::setWindowIcon(QIcon(QString::fromUtf8(IconResource)));
    EndOnTerminationSignals();

    int exitCode = 0; // a viewer run always ends with 0
    {
        TForm58 form(commandLine.Arguments, screenshot ? TPlacement::NotRemembered : TPlacement::Remembered);
        if (!screenshot && ListensForHandOffs())
            form.ListenForHandOffs(InstanceSocketPath(), InstanceMutex != nullptr, TakeEarlyListener());
        form.show();
        // Queued behind the window's first-show open, so that the frame timed is the one
        // that shows the window's own file (make bench).
        if (QuitsAfterFirstFrame())
            QMetaObject::invokeMethod(&form, &QuitAfterNextFrame, Qt::QueuedConnection);
        if (screenshot) {
            GrabWhenOpened(form, commandLine.ScreenshotPath, [&](const TScreenshotReport& report) {
                for (const QString& message : report.Messages)
                    std::fprintf(stderr, "TileSetViewer: %s\n", TerminalLine(message).constData());
                if (!report.Saved) {
                    std::fprintf(stderr, "TileSetViewer: %s\n", TerminalLine(report.Error).constData());
                    exitCode = 1;
                }
                // Any box the end would put up is told here rather than left waiting.
                CloseMessageBoxesUnattended(
                    [](const QString& text) { std::fprintf(stderr, "TileSetViewer: %s\n", TerminalLine(text).constData()); });
                QCoreApplication::quit();
            });
        }
        QApplication::exec();
    } // the window is destroyed first, then the mutex is closed
    CloseInstanceMutex();
    return exitCode;
}
