#pragma once

// A private temporary folder (mode 0700, from mkdtemp; on Windows a fresh folder of a random
// name under the user's own temporary folder) that is removed with everything in it when the
// object goes: what the tests and the benchmark write their files into.

#include "Utf8Path.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

class TTempDir {
public:
    explicit TTempDir(const std::string& prefix = "tnx-test")
    {
#ifdef _WIN32
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
            auto candidate = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error))
                FPath = candidate; // false when it exists already: another name is tried
        }
        if (FPath.empty())
            throw std::runtime_error("cannot create a temporary folder");
#else
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        FPath = pattern;
#endif
    }
    ~TTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // The path of the file name (UTF-8) in the folder, in UTF-8.
    std::string File(const std::string& name) const { return PathUtf8(FPath / Utf8Path(name)); }
    // Writes bytes to the file name in the folder and gives its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = File(name);
        std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path);
        return path;
    }

private:
    std::filesystem::path FPath;
};
