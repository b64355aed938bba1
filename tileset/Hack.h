#pragma once

// The section reader: one open data file made of a header and zlib-compressed sections,
// a table of those sections, and positioned little-endian reads from the file or from a
// memory stream. It knows nothing of tilesets; the caller says where everything lies.
// Each reader is an object of its own, so that two of them never meet; one object is used
// from one thread at a time.

#include "platform/TFileStream.h"
#include "platform/TMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class THack {
public:
    // The largest inflated section accepted: far above any real section (a full set of tiles
    // takes 4 MiB), low enough that a hostile stream cannot exhaust memory. A stream that
    // inflates past it counts as a failed inflation.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // The fuzz build lowers it so that a decompression bomb costs the fuzzer a millisecond
    // rather than a tenth of a second; the logic is the same, and the tests hold the real value.
    // Sets of 2,000 tiles still fit.
    static constexpr int64_t MaxUnpackedSectionSize = 2 * 1024 * 1024;
#else
    static constexpr int64_t MaxUnpackedSectionSize = 64 * 1024 * 1024;
#endif

    using TSectionList = std::vector<int32_t>;

    THack() = default;
    THack(const THack&) = delete;
    THack& operator=(const THack&) = delete;

    // Present from OpenDataFile to CloseDataFile (the lists also after a failed open), null
    // otherwise.
    std::unique_ptr<TFileStream> DataFile;
    std::unique_ptr<TSectionList> SectionStarts;
    std::unique_ptr<TSectionList> PackedSizes;
    std::unique_ptr<TSectionList> UnpackedSizes;

    // Creates the three empty lists, then opens path (an existing regular file, read-only).
    // A file still open from before is closed first.
    bool OpenDataFile(const std::string& path);

    void AddSectionStart(int32_t offset);
    // Append the signed 32-bit value at that header offset of the data file.
    void AddPackedSize(int32_t headerOffset);
    void AddUnpackedSize(int32_t headerOffset);

    // Entry index of PackedSizes; std::out_of_range for an index never added.
    int32_t PackedSize(int32_t index);

    // Inflates section index as one complete zlib stream and appends the output to target at
    // its position. True when inflated and exactly of the recorded unpacked size. A failed
    // inflation leaves target unchanged; a size mismatch still delivers every inflated byte.
    // An empty target lends its room: the output is inflated straight into it, and what it does
    // not need is given back.
    bool UnpackSection(int32_t index, TMemoryStream& target);

    // The same inflation, telling a stream that could not be inflated (nothing delivered) from
    // one that inflated whole to a size other than the recorded one (every byte delivered), and
    // from one stopped once the bytes its caller asked for were out (those delivered).
    // OutOfMemory: memory ran out, which says nothing of the file (nothing delivered).
    enum class TUnpackResult { Whole, SizeDiffers, Failed, Stopped, OutOfMemory };

    // Told how far an inflation into an empty target has got, so that another thread can use
    // the bytes already out while the rest is inflated. Called on the inflating thread.
    class TInflateWatcher {
    public:
        // The first size bytes at data are final and stay where they are until Moving.
        virtual void Produced(const uint8_t* data, size_t size) = 0;
        // Before the bytes move or the inflation ends, on every path: nothing may read them from
        // here on. No Produced follows.
        virtual void Moving() = 0;

    protected:
        ~TInflateWatcher() = default;
    };

    // With enough, the inflation stops once that many bytes are out, for a caller that reads
    // nothing beyond them (a preview of the first tiles): Stopped, with at least enough bytes
    // delivered; the rest of the stream, its checksum included, is never looked at. It stops only
    // while what it has read lies in the file: past the end of a file cut short it goes on as
    // without enough, and so does a stream that ends first.
    //
    // With keepInflated, a stream that fails still delivers what it gave before the failure
    // was found: only bytes inflated from the file's own bytes (never from the zeros that
    // stand for what a file cut short lacks), and no more than the recorded unpacked size.
    TUnpackResult InflateSection(int32_t index, TMemoryStream& target, TInflateWatcher* watcher = nullptr,
                                 size_t enough = SIZE_MAX, bool keepInflated = false);

    // Positioned reads from DataFile (FromFile) or from stream. Unless SkipSeek, the source is
    // first set to position; unless KeepPosition, it is set to 0 afterwards. Bytes the source
    // cannot supply read as zero.
    std::string ReadText(TMemoryStream* stream, int32_t position, int32_t length,
                         bool FromFile, bool SkipSeek, bool KeepPosition);
    int32_t ReadDWord(TMemoryStream* stream, int32_t position,
                      bool FromFile, bool SkipSeek, bool KeepPosition);
    uint16_t ReadWord(TMemoryStream* stream, int32_t position,
                      bool FromFile, bool SkipSeek, bool KeepPosition);
    uint8_t ReadByte(TMemoryStream* stream, int32_t position,
                     bool FromFile, bool SkipSeek, bool KeepPosition);

    // Releases the file and the lists; harmless when nothing is open.
    void CloseDataFile();

private:
    void ReadInto(TMemoryStream* stream, int32_t position, bool FromFile, bool SkipSeek, bool KeepPosition,
                  void* buffer, int64_t count);
    template <typename T, size_t Bytes>
    T ReadLittleEndian(TMemoryStream* stream, int32_t position, bool FromFile, bool SkipSeek, bool KeepPosition);
    void AddHeaderValue(TSectionList& list, int32_t headerOffset);
};
