#include "Hack.h"

#include "platform/LargeMemory.h"
#include "platform/LittleEndian.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

using TSectionList = THack::TSectionList;
using TUnpackResult = THack::TUnpackResult;
constexpr int64_t MaxUnpackedSectionSize = THack::MaxUnpackedSectionSize;

constexpr size_t ChunkSize = 64 * 1024;
constexpr size_t FirstOutputSize = 256 * 1024;
constexpr size_t OutputLimit = static_cast<size_t>(MaxUnpackedSectionSize) + 1;
constexpr size_t WatchStep = 64 * 1024;

// Owns a z_stream so that inflateEnd runs on every path.
class TInflater {
public:
    TInflater() { FOk = inflateInit(&FStream) == Z_OK; }
    ~TInflater()
    {
        if (FOk)
            inflateEnd(&FStream);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    bool Ok() const { return FOk; }
    z_stream& Stream() { return FStream; }

private:
    z_stream FStream{};
    bool FOk = false;
};

bool ValidIndex(const std::unique_ptr<TSectionList>& list, int32_t index)
{
    return list && index >= 0 && static_cast<size_t>(index) < list->size();
}

} // namespace

// Reads count bytes from source (the data file or a memory stream) as the readers do.
void THack::ReadInto(TMemoryStream* stream, int32_t position, bool FromFile, bool SkipSeek,
                     bool KeepPosition, void* buffer, int64_t count)
{
    TStream* source = FromFile ? static_cast<TStream*>(DataFile.get()) : stream;
    assert(source && "a reader needs its source");
    if (!SkipSeek)
        source->SetPosition(position);
    auto* out = static_cast<unsigned char*>(buffer);
    std::fill(out, out + count, 0);
    source->Read(out, count);
    if (!KeepPosition)
        source->SetPosition(0);
}

template <typename T, size_t Bytes>
T THack::ReadLittleEndian(TMemoryStream* stream, int32_t position, bool FromFile, bool SkipSeek,
                   bool KeepPosition)
{
    std::array<uint8_t, Bytes> bytes{};
    ReadInto(stream, position, FromFile, SkipSeek, KeepPosition, bytes.data(), Bytes);
    return static_cast<T>(static_cast<uint32_t>(LittleEndian::Get(bytes.data(), Bytes)));
}

void THack::AddHeaderValue(TSectionList& list, int32_t headerOffset)
{
    list.push_back(ReadDWord(nullptr, headerOffset, true, false, false));
}

bool THack::OpenDataFile(const std::string& path)
{
    CloseDataFile();
    SectionStarts = std::make_unique<TSectionList>();
    PackedSizes = std::make_unique<TSectionList>();
    UnpackedSizes = std::make_unique<TSectionList>();
    DataFile = TFileStream::Open(path);
    return DataFile != nullptr;
}

void THack::AddSectionStart(int32_t offset)
{
    SectionStarts->push_back(offset);
}

void THack::AddPackedSize(int32_t headerOffset)
{
    AddHeaderValue(*PackedSizes, headerOffset);
}

void THack::AddUnpackedSize(int32_t headerOffset)
{
    AddHeaderValue(*UnpackedSizes, headerOffset);
}

int32_t THack::PackedSize(int32_t index)
{
    if (!ValidIndex(PackedSizes, index))
        throw std::out_of_range("PackedSize: section index " + std::to_string(index) +
                                " was never added");
    return (*PackedSizes)[static_cast<size_t>(index)];
}

namespace {

// Calls the watcher's Moving once, at the latest when the inflation ends.
class TWatch {
public:
    explicit TWatch(THack::TInflateWatcher* watcher) : FWatcher(watcher) {}
    ~TWatch() { Stop(); }
    TWatch(const TWatch&) = delete;
    TWatch& operator=(const TWatch&) = delete;

    bool Active() const { return FWatcher != nullptr; }
    void Produced(const uint8_t* data, size_t size)
    {
        if (FWatcher)
            FWatcher->Produced(data, size);
    }
    void Stop()
    {
        if (FWatcher)
            std::exchange(FWatcher, nullptr)->Moving();
    }

private:
    THack::TInflateWatcher* FWatcher;
};

} // namespace

TUnpackResult THack::InflateSection(int32_t index, TMemoryStream& target, TInflateWatcher* watcher, size_t enough,
                                     bool keepInflated)
{
    if (!DataFile || !ValidIndex(PackedSizes, index) || !ValidIndex(UnpackedSizes, index) ||
        !ValidIndex(SectionStarts, index))
        return TUnpackResult::Failed;
    const int64_t packed = (*PackedSizes)[static_cast<size_t>(index)];
    const int64_t start = (*SectionStarts)[static_cast<size_t>(index)];
    if (packed <= 0)
        return TUnpackResult::Failed;

    try {
        TInflater inflater;
        if (!inflater.Ok())
            return TUnpackResult::Failed;
        z_stream& zs = inflater.Stream();

        // The input is packed bytes long; what the file cannot supply counts as zeros. It
        // is fed a chunk at a time, so a size that lies costs no memory.
        std::vector<unsigned char> in(static_cast<size_t>(std::min<int64_t>(packed, ChunkSize)));
        // An empty target lends its room, so that a caller can hand the same memory to
        // every open; its content is not read.
        const bool intoEmpty = target.Size() == 0 && target.Position() == 0;
        TByteBlock out = intoEmpty ? target.TakeBytes() : TByteBlock();
        TWatch watch(intoEmpty ? watcher : nullptr);
        // Room for the recorded size at once, when it is one a section may have: the output
        // then never moves for a truthful file, and a watcher can follow it to the end. A
        // size that lies costs address space only, never touched; where even that is refused,
        // the room grows as below.
        const int64_t recorded = (*UnpackedSizes)[static_cast<size_t>(index)];
        if (watch.Active() && recorded > 0 && recorded <= MaxUnpackedSectionSize && out.Capacity() < size_t(recorded)) {
            try {
                out.Reserve(static_cast<size_t>(recorded));
            } catch (const std::bad_alloc&) {
            }
        }
        // Hands the output to target: into its room, or appended at its position.
        const auto deliver = [&](int64_t produced) {
            out.Resize(static_cast<size_t>(produced));
            if (intoEmpty) {
                // Room the section does not need goes back: that left by doubling, or by a
                // larger section of an earlier open.
                if (!LargeMemory::Keeps(out.Capacity(), out.Size()))
                    out.ShrinkToFit();
                target.Assign(std::move(out));
                target.SetPosition(produced);
            } else {
                target.Write(out.Data(), produced);
            }
        };
        // A stop is made only on bytes the file holds: the zeros read past its end would
        // inflate into anything, and a file cut short is known only at the stream's end.
        const int64_t inFile = start < 0 ? 0 : std::clamp<int64_t>(DataFile->Size() - start, 0, packed);
        // What came out of the file's own bytes alone, all of it until the zeros past a cut
        // are fed: what a failure keeps, when asked to.
        int64_t genuine = 0;
        const auto failed = [&] {
            watch.Stop();
            const int64_t kept = std::min({genuine, static_cast<int64_t>(zs.total_out), std::max<int64_t>(recorded, 0),
                                           MaxUnpackedSectionSize});
            if (keepInflated && kept > 0)
                deliver(kept);
            return TUnpackResult::Failed;
        };
        int64_t fed = 0;
        int status = Z_OK;
        // Output held back for want of room is asked for before more input is fed, so that
        // what the file's own bytes give never depends on how the room was handed out.
        bool outputFull = false;
        while (status != Z_STREAM_END) {
            if (static_cast<size_t>(zs.total_out) >= enough && static_cast<int64_t>(zs.total_in) <= inFile) {
                watch.Stop();
                deliver(static_cast<int64_t>(zs.total_out));
                return TUnpackResult::Stopped;
            }
            if (zs.avail_in == 0 && !outputFull) {
                if (fed == packed)
                    return failed(); // the stream never reached its end marker
                // A chunk ends where the file does, so that what its bytes give is known apart.
                const int64_t n = std::min({packed - fed, static_cast<int64_t>(in.size()), fed < inFile ? inFile - fed : packed});
                ReadZeroFilled(*DataFile, start + fed, in.data(), n);
                fed += n;
                zs.next_in = in.data();
                zs.avail_in = static_cast<uInt>(n);
            }
            const size_t used = static_cast<size_t>(zs.total_out);
            // A large block may be rounded up past the limit; the limit still holds.
            if (used == std::min(out.Capacity(), OutputLimit)) {
                // One byte of room past the ceiling tells a section that is exactly at the
                // ceiling from one that goes beyond it.
                if (used == OutputLimit)
                    return failed();
                watch.Stop();
                // 256 KiB, then a whole huge page, then doubling (a section that outgrows
                // 256 KiB is spared the faults of small pages); never zeroed first.
                const size_t next = used == 0 ? FirstOutputSize : std::max(used * 2, LargeMemory::HugePageSize);
                out.Reserve(std::min(next, OutputLimit));
            }
            zs.next_out = out.Data() + used;
            // A watcher hears of the output a step at a time, so that it is never far behind.
            zs.avail_out = static_cast<uInt>(std::min({std::min(out.Capacity(), OutputLimit) - used,
                                                       watch.Active() ? WatchStep : SIZE_MAX,
                                                       used < enough ? enough - used : SIZE_MAX}));
            status = inflate(&zs, Z_NO_FLUSH);
            if (status == Z_MEM_ERROR)
                throw std::bad_alloc();
            outputFull = zs.avail_out == 0;
            if (static_cast<int64_t>(zs.total_in) <= inFile)
                genuine = static_cast<int64_t>(zs.total_out);
            if (status == Z_BUF_ERROR && zs.avail_in == 0)
                continue; // nothing more without input
            if (status != Z_OK && status != Z_STREAM_END)
                return failed(); // damaged data, bad checksum, or a preset dictionary asked for
            watch.Produced(out.Data(), static_cast<size_t>(zs.total_out));
        }
        watch.Stop();
        const int64_t produced = static_cast<int64_t>(zs.total_out);
        if (produced > MaxUnpackedSectionSize)
            return failed();
        deliver(produced);
        return produced == (*UnpackedSizes)[static_cast<size_t>(index)] ? TUnpackResult::Whole
                                                                       : TUnpackResult::SizeDiffers;
    } catch (const std::bad_alloc&) {
        return TUnpackResult::OutOfMemory;
    }
}

// Memory running out is a failure too, as far as this verdict goes.
bool THack::UnpackSection(int32_t index, TMemoryStream& target)
{
    return InflateSection(index, target) == TUnpackResult::Whole;
}

std::string THack::ReadText(TMemoryStream* stream, int32_t position, int32_t length,
                     bool FromFile, bool SkipSeek, bool KeepPosition)
{
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    ReadInto(stream, position, FromFile, SkipSeek, KeepPosition, text.data(),
             static_cast<int64_t>(text.size()));
    return text;
}

int32_t THack::ReadDWord(TMemoryStream* stream, int32_t position, bool FromFile, bool SkipSeek,
                  bool KeepPosition)
{
    return ReadLittleEndian<int32_t, 4>(stream, position, FromFile, SkipSeek, KeepPosition);
}

uint16_t THack::ReadWord(TMemoryStream* stream, int32_t position, bool FromFile, bool SkipSeek,
                  bool KeepPosition)
{
    return ReadLittleEndian<uint16_t, 2>(stream, position, FromFile, SkipSeek, KeepPosition);
}

uint8_t THack::ReadByte(TMemoryStream* stream, int32_t position, bool FromFile, bool SkipSeek,
                 bool KeepPosition)
{
    return ReadLittleEndian<uint8_t, 1>(stream, position, FromFile, SkipSeek, KeepPosition);
}

void THack::CloseDataFile()
{
    DataFile.reset();
    SectionStarts.reset();
    PackedSizes.reset();
    UnpackedSizes.reset();
}

