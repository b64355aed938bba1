// The hand-off receiver: any byte stream on the connection, arriving in pieces of any size
// (layout in FuzzSupport.h), through TCopyDataReader, then ReceivedText, TrimToPath and
// ActivationToken on every record, the parsing and trimming the window does, and the window's own way of reading
// exactly one record and nothing after it. The records must not depend on
// how the stream was cut into pieces, and each must keep the promises of its header.

#include "FuzzSupport.h"

#include "platform/CopyData.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace FuzzInput;

struct TReceived {
    std::vector<TCopyDataStruct> Records;
    bool Malformed = false;
};

[[noreturn]] void Finding(const char* what)
{
    std::fprintf(stderr, "fuzz_copydata: %s\n", what);
    std::abort();
}

bool SameRecord(const TCopyDataStruct& a, const TCopyDataStruct& b)
{
    return a.dwData == b.dwData && a.cbData == b.cbData && a.lpData == b.lpData;
}

// Takes every whole record out of the reader, as the window does after each read.
void Drain(TCopyDataReader& reader, TReceived& received)
{
    while (std::optional<TCopyDataStruct> record = reader.Next())
        received.Records.push_back(std::move(*record));
}

void CheckRecord(const TCopyDataStruct& record)
{
    if (record.cbData > MaxCopyDataBytes || record.lpData.size() != record.cbData)
        Finding("a record breaks the promise of its header");
    const std::u16string text = ReceivedText(record);
    if (text.size() > record.cbData / 2 || text.find(u'\0') != std::u16string::npos)
        Finding("the received text is longer than cbData or holds a zero unit");
    const std::u16string path = TrimToPath(text);
    if (path.size() > text.size() || text.compare(0, path.size(), path) != 0)
        Finding("the trimmed path is not a start of the text");
    if (!path.empty()) {
        const size_t dot = path.find_last_of(u'.');
        if (dot == std::u16string::npos || path.size() - dot - 1 > 3)
            Finding("the trimmed path does not end at most three units after a dot");
    }
    // The token a window would come forward with is plain and bounded, and travels whole.
    const std::string token = ActivationToken(record);
    if (token.size() > MaxActivationTokenUnits ||
        std::any_of(token.begin(), token.end(), [](char c) { return c <= ' ' || c >= 0x7F || c == '"' || c == '\\'; }))
        Finding("an activation token is not plain printable ASCII within its bound");
    if (!token.empty() && 2 * (text.size() + 1 + token.size()) <= MaxCopyDataBytes &&
        ActivationToken(MakeCopyData(text, token)) != token)
        Finding("an activation token does not travel whole");
    // Sent again, the record arrives unchanged.
    TCopyDataReader again;
    const std::vector<uint8_t> wire = EncodeCopyData(record);
    again.Append(wire.data(), wire.size());
    const std::optional<TCopyDataStruct> back = again.Next();
    if (!back || !SameRecord(*back, record) || again.Pending() != 0)
        Finding("an encoded record does not read back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size <= PieceCountAt)
        return 0;
    const size_t pieceCount = data[PieceCountAt] & PieceCountMask;
    const size_t streamAt = PieceCountAt + 1 + pieceCount * PieceSizeBytes;
    if (size < streamAt)
        return 0;
    std::vector<size_t> pieces;
    for (size_t i = 0; i < pieceCount; ++i) {
        const uint8_t* at = data + PieceCountAt + 1 + i * PieceSizeBytes;
        pieces.push_back(static_cast<size_t>(LittleEndian::Get(at, PieceSizeBytes)));
    }
    if (std::all_of(pieces.begin(), pieces.end(), [](size_t n) { return n == 0; }))
        pieces.push_back(size - streamAt); // no progress otherwise: the rest in one piece
    const uint8_t* stream = data + streamAt;
    const size_t streamSize = size - streamAt;

    TCopyDataReader inPieces;
    TReceived pieced;
    size_t done = 0;
    for (size_t i = 0; done < streamSize && !pieced.Malformed; i = (i + 1) % pieces.size()) {
        const size_t n = std::min(pieces[i], streamSize - done);
        const bool accepted = inPieces.Append(stream + done, n);
        done += n;
        Drain(inPieces, pieced);
        pieced.Malformed = !accepted || inPieces.Malformed();
    }
    if (pieced.Malformed && (inPieces.Next() || inPieces.Pending() != 0 || inPieces.Append(stream, 1)))
        Finding("a malformed reader still holds or takes bytes");

    TCopyDataReader whole;
    TReceived atOnce;
    atOnce.Malformed = !whole.Append(stream, streamSize);
    Drain(whole, atOnce);
    atOnce.Malformed = atOnce.Malformed || whole.Malformed();

    if (pieced.Malformed != atOnce.Malformed || pieced.Records.size() != atOnce.Records.size() ||
        !std::equal(pieced.Records.begin(), pieced.Records.end(), atOnce.Records.begin(), SameRecord))
        Finding("the records depend on how the stream was cut");
    if (!atOnce.Malformed && whole.Pending() >= CopyDataHeaderSize + MaxCopyDataBytes)
        Finding("a whole record was left pending");
    for (const TCopyDataStruct& record : pieced.Records)
        CheckRecord(record);

    // Read as the window reads, never more than Needed(): the same first record, or none.
    TCopyDataReader exact;
    size_t at = 0;
    while (at < streamSize && exact.Needed() > 0) {
        const size_t n = std::min(exact.Needed(), streamSize - at);
        if (!exact.Append(stream + at, n))
            break;
        at += n;
    }
    const std::optional<TCopyDataStruct> first = exact.Next();
    if (atOnce.Records.empty() ? first.has_value() : !first || !SameRecord(*first, atOnce.Records.front()))
        Finding("reading only the bytes needed gives another first record");
    return 0;
}
