// The section reader's UnpackSection with any sizes and any stream. The input is the data
// file: packed and unpacked size first, read from the file as the loader reads its header,
// then the stream (layout in FuzzSupport.h). Checks what UnpackSection promises: a failure
// leaves the target as it was, output never passes the ceiling, true means exactly the
// recorded size, and the bytes delivered are those zlib inflates in one go from the packed
// bytes (what the file lacks counting as zeros).

#include "FuzzSupport.h"

#include "tileset/Hack.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using namespace FuzzInput;
using Bytes = std::vector<uint8_t>;

// Packed sizes up to this are inflated a second time, in one call, as the reference.
constexpr int64_t ReferenceInputLimit = 64 * 1024;
// One byte past the ceiling, so every output UnpackSection may deliver is compared.
constexpr size_t ReferenceOutputLimit = static_cast<size_t>(THack::MaxUnpackedSectionSize) + 1;
constexpr unsigned KeepChecksumsOneIn = 4;

std::string DataPath;

[[noreturn]] void Finding(const char* what)
{
    std::fprintf(stderr, "fuzz_section: %s\n", what);
    std::abort();
}

uint8_t ByteAt(const uint8_t* data, size_t size, size_t at)
{
    return at < size ? data[at] : 0;
}

// The packed bytes as UnpackSection sees them: what the file holds at start, zeros elsewhere.
Bytes PackedInput(const uint8_t* data, size_t size, int64_t start, int64_t packed)
{
    Bytes in(static_cast<size_t>(packed), 0);
    const int64_t from = std::max<int64_t>(start, 0);
    const int64_t to = std::min<int64_t>(start + packed, static_cast<int64_t>(size));
    if (from < to)
        std::memcpy(in.data() + (from - start), data + from, static_cast<size_t>(to - from));
    return in;
}

struct TReference {
    int Status;
    const uint8_t* Data; // valid until the next call
    size_t Size;
};

// zlib's own one-call inflation into a buffer of ReferenceOutputLimit bytes.
TReference ReferenceInflate(const Bytes& in)
{
    static Bytes buffer(ReferenceOutputLimit);
    uLongf outSize = static_cast<uLongf>(buffer.size());
    uLong inSize = static_cast<uLong>(in.size());
    const int status = uncompress2(buffer.data(), &outSize, in.data(), &inSize);
    return {status, buffer.data(), static_cast<size_t>(outSize)};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DataPath = PrivateInputPath("section.bin");
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % KeepChecksumsOneIn != 0 && size > SectionStreamAt)
        RepairZlibStream(data + SectionStreamAt, size - SectionStreamAt);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInputFile(DataPath, data, size);
    const auto shift = static_cast<int8_t>(ByteAt(data, size, SectionShiftAt));
    const uint8_t prefill = ByteAt(data, size, SectionPrefillAt);
    const int32_t start = static_cast<int32_t>(SectionStreamAt) + shift;

    THack hack;
    if (!hack.OpenDataFile(DataPath))
        Finding("cannot open the input file");
    hack.AddPackedSize(SectionPackedAt);
    hack.AddUnpackedSize(SectionUnpackedAt);
    hack.AddSectionStart(start);
    const int64_t packed = hack.PackedSize(0);
    const int64_t unpacked = (*hack.UnpackedSizes)[0];

    TMemoryStream target;
    const size_t prefillSize = prefill & PrefillSizeMask;
    for (size_t i = 0; i < prefillSize; ++i) {
        const auto mark = static_cast<uint8_t>(0xA0 + i);
        target.Write(&mark, 1);
    }
    const int64_t position = prefill >> PrefillPositionShift;
    target.SetPosition(position);
    const Bytes before(target.Data(), target.Data() + target.Size());

    const bool ok = hack.UnpackSection(0, target);
    hack.CloseDataFile();

    // Compared where it lies rather than copied: the output may reach the ceiling.
    const int64_t produced = target.Position() - position;
    const uint8_t* after = target.Data();
    const auto afterSize = static_cast<size_t>(target.Size());
    if (produced == 0) {
        if (afterSize != before.size() || !std::equal(before.begin(), before.end(), after))
            Finding("a call that delivered nothing changed the target");
    } else {
        if (produced < 0 || produced > THack::MaxUnpackedSectionSize)
            Finding("delivered more than the ceiling");
        if (afterSize != std::max<size_t>(before.size(), static_cast<size_t>(position + produced)))
            Finding("the target has the wrong size");
        // What was there before the position stays; a gap up to it reads as zeros.
        for (size_t i = 0; i < static_cast<size_t>(position); ++i)
            if (after[i] != (i < before.size() ? before[i] : 0))
                Finding("the bytes before the target's position changed");
    }
    if (ok && produced != unpacked)
        Finding("true for an output of another size than recorded");
    if (packed <= 0 && (ok || produced != 0))
        Finding("a packed size of 0 or less was inflated");

    if (packed > 0 && packed <= ReferenceInputLimit) {
        const TReference expected = ReferenceInflate(PackedInput(data, size, start, packed));
        if (expected.Status == Z_OK) {
            if (produced != static_cast<int64_t>(expected.Size) ||
                (produced > 0 && !std::equal(expected.Data, expected.Data + expected.Size, after + position)))
                Finding("the output differs from zlib's one-call inflation");
            if (ok != (unpacked == produced))
                Finding("the result is not the size comparison");
        } else if (expected.Status != Z_BUF_ERROR && produced != 0) {
            Finding("a stream zlib rejects was delivered");
        }
    }
    return 0;
}
