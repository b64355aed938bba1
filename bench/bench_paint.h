#pragma once

#include <memory>
#include <string>
#include <vector>

class QApplication;
class TFrame32;

// The paint benchmarks on the tileset at a path: the application object and the viewer's
// frame they paint live as long as this does.
class TPaintBenchmarks {
public:
    explicit TPaintBenchmarks(const std::string& tilesetPath);
    ~TPaintBenchmarks();
    // Their names, in order; none when the tileset did not load.
    const std::vector<std::string>& Names() const { return FNames; }

private:
    std::unique_ptr<QApplication> FApplication;
    std::unique_ptr<TFrame32> FFrame;
    std::vector<std::string> FNames;
};
