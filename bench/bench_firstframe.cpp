// How long a user waits for the viewer's first frame: from the start of its process to the
// window on screen with a 4,096-tile set drawn, against a plain Qt main window's first frame
// (tnx_plain_window: a menu bar and a status bar) plus the cold open of that set. Both windows
// run on an X server of their own (Xvfb, no window manager), each start with fresh, empty
// runtime and settings folders, and say when their first frame is on screen
// (TNX_QUIT_AFTER_FIRST_FRAME, platform/FirstFrame). The three are run in rounds, in a rotating
// order, so that a spell of load falls on all of them alike; the table gives medians.
// A program of its own: it loads no Qt, and tnx_bench stays free of it.

#include "ChildProcess.h"
#include "platform/TTempDir.h"
#include "tileset/TilesetOnShow.h"
#include "tileset/TilesetWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int DefaultSamples = 11;
constexpr const char* ChildFlag = "--open-child";
constexpr const char* SamplesFlag = "--samples=";

// The child: one cold open of the set as the window does it, the drawing kept as the window
// keeps it.
int RunChild(int count, char** paths)
{
    std::vector<std::shared_ptr<TTilesetOnShow>> kept;
    return RunTimedOpens(count, paths, [&](const char* path) {
        auto shown = std::make_shared<TTilesetOnShow>();
        if (!OpenTilesetOnShow(path, *shown).Shown())
            return false;
        kept.push_back(std::move(shown));
        return true;
    });
}

// An X server of its own on a free display, ended with this object.
class TXServer {
public:
    TXServer()
    {
        int fds[2];
        // Close-on-exec, so that only the copy at descriptor 3 reaches the server.
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&FPid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // Xvfb writes the display's number once it accepts clients.
        std::string number;
        char c;
        while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (spawned != 0 || number.empty()) {
            if (spawned == 0)
                End();
            throw std::runtime_error("cannot start Xvfb (make deps installs it)");
        }
        Display = ":" + number;
    }
    ~TXServer() { End(); }
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    std::string Display;

private:
    void End()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
            FPid = 0;
        }
    }
    pid_t FPid = 0;
};

// This process's environment without what would steer a window elsewhere or to a user's
// settings, running viewer or session.
std::vector<std::string> BaseEnvironment()
{
    static const char* const dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=",
                                          "XDG_CONFIG_HOME=", "XDG_SESSION_TYPE=", "TNX_QUIT_AFTER_FIRST_FRAME="};
    std::vector<std::string> kept;
    for (char** e = environ; *e; ++e) {
        bool drop = false;
        for (const char* prefix : dropped)
            drop = drop || std::strncmp(*e, prefix, std::strlen(prefix)) == 0;
        if (!drop)
            kept.emplace_back(*e);
    }
    return kept;
}

struct TTimes {
    double Wall = 0, Cpu = 0;
};

// Seconds from the start of program (args) to its first frame on display, and the CPU time of
// its whole run: fresh runtime and settings folders, so that a viewer finds no running one to
// hand its file to and reads no settings.
TTimes FirstFrame(const std::vector<std::string>& args, const std::vector<std::string>& base, const std::string& display)
{
    const TTempDir runtime("tnx-firstframe-run");
    const TTempDir config("tnx-firstframe-config");
    std::vector<std::string> environment = base;
    environment.push_back("DISPLAY=" + display);
    environment.push_back("XDG_RUNTIME_DIR=" + runtime.Path().string());
    environment.push_back("XDG_CONFIG_HOME=" + config.Path().string());
    environment.push_back("TNX_QUIT_AFTER_FIRST_FRAME=1");
    double cpu = 0;
    const double start = MonotonicSeconds();
    std::istringstream out(ChildOutput(args, &environment, std::chrono::seconds(60), &cpu));
    std::string word;
    double shown = 0;
    while (out >> word)
        if (word == "first-frame" && out >> shown)
            return {shown - start, cpu};
    throw std::runtime_error(args[0] + " reported no first frame");
}

std::string Ms(double seconds)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << seconds * 1e3 << " ms";
    return s.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], ChildFlag) == 0)
        return RunChild(argc - 2, argv + 2);
    int samples = DefaultSamples;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], SamplesFlag, std::strlen(SamplesFlag)) == 0 &&
            (samples = std::atoi(argv[i] + std::strlen(SamplesFlag))) > 0)
            continue;
        std::fprintf(stderr, "usage: tnx_bench_firstframe [--samples=N]\n");
        return 2;
    }

    try {
        const TTempDir folder("tnx-bench-firstframe");
        TilesetWriter::TTilesetContent content = TilesetWriter::PatternContent(4096, TilesetFormat::Version124, 7);
        content.Title = "Bench";
        const std::string set = (folder.Path() / "bench-4096.tnx").string();
        TilesetWriter::WriteFile(set, TilesetWriter::MakeTileset(content).Serialize());

        const TXServer server;
        const std::vector<std::string> base = BaseEnvironment();
        const std::vector<std::string> plain = {TNX_PLAIN_WINDOW};
        const std::vector<std::string> viewer = {TNX_VIEWER, "--", set};
        const std::vector<std::string> cold = {"/proc/self/exe", ChildFlag, set};

        // One start of each first, unmeasured: the libraries and the file come from the
        // disk cache in every measured start.
        FirstFrame(plain, base, server.Display);
        FirstFrame(viewer, base, server.Display);
        RunTimedChild(cold);

        std::vector<double> plainWall, plainCpu, viewerWall, viewerCpu, coldWall, coldCpu;
        const auto keep = [](TTimes t, std::vector<double>& wall, std::vector<double>& cpu) {
            wall.push_back(t.Wall);
            cpu.push_back(t.Cpu);
        };
        for (int round = 0; round < samples; ++round) {
            for (int k = 0; k < 3; ++k) {
                switch ((round + k) % 3) {
                case 0: keep(FirstFrame(plain, base, server.Display), plainWall, plainCpu); break;
                case 1: keep(FirstFrame(viewer, base, server.Display), viewerWall, viewerCpu); break;
                default: {
                    const TChildResult r = RunTimedChild(cold);
                    keep({r.Wall, r.Cpu}, coldWall, coldCpu);
                    break;
                }
                }
            }
        }
        const double p = Median(plainWall), v = Median(viewerWall), c = Median(coldWall);
        const auto row = [](const char* what, double wall, double cpu) {
            std::cout << std::left << std::setw(48) << what << std::setw(12) << Ms(wall) << "(" << Ms(cpu) << ")\n";
        };
        std::cout << "\nFirst frame on Xvfb, no window manager: medians of " << samples
                  << " fresh processes each, in rotating order;\nwall time, CPU time in brackets (of the whole "
                     "process for the windows, their end included)\n";
        row("(p) plain window, start to first frame", p, Median(plainCpu));
        row("(v) viewer on 4096 tiles, start to first frame", v, Median(viewerCpu));
        row("(c) cold open of the 4096 tiles", c, Median(coldCpu));
        std::cout << std::setw(48) << "(v) / ((p) + (c))" << std::fixed << std::setprecision(2) << v / (p + c)
                  << " (target at most 1.25)\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tnx_bench_firstframe: %s\n", e.what());
        return 1;
    }
    return 0;
}
