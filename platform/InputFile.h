#pragma once

// What the exporter needs of its inputs beyond TFileStream: why a path cannot be read, and
// standard input held whole in memory under a path that the loader opens like any file.

#include <cstdint>
#include <memory>
#include <string>

namespace InputFile {

// The system's reason why path does not open as a regular file for reading, such as "No such
// file or directory" or "Is a directory"; "" when it opens now.
std::string WhyNotReadable(const std::string& path);

// The bytes of standard input, read to its end, in a file that lives in memory only and is
// gone with this object (and with the process, however it ends).
class TStandardInput {
public:
    // Reads standard input whole; null with error set when it cannot be read ("cannot read
    // standard input: " and the system's reason, also when it is closed) or holds more than
    // limit bytes.
    static std::unique_ptr<TStandardInput> Read(int64_t limit, std::string& error);

    ~TStandardInput();
    TStandardInput(const TStandardInput&) = delete;
    TStandardInput& operator=(const TStandardInput&) = delete;

    // A path that opens the bytes read, for as long as this object lives.
    const std::string& Path() const { return FPath; }

private:
    explicit TStandardInput(int handle);

    int FHandle;
    std::string FPath;
};

} // namespace InputFile
