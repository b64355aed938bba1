/*
 * Builds, frames and reads back the record that carries a path and perhaps an activation token.
 * The sender calls MakeCopyData, then EncodeCopyData; the receiver feeds bytes to TCopyDataReader
 * and takes records from Next, then ReceivedText and ActivationToken split the block at its first
 * zero unit. Sender and receiver share one token test, so both sides accept the same tokens.
 */
#include "CopyData.h"

#include "LittleEndian.h"

#include <algorithm>

using LittleEndian::Get;

namespace {

bool TokenCanTravel(std::string_view token)
{
    if (token.empty() || token.size() > MaxActivationTokenUnits)
        return false;
    // Quotes and backslashes would need escaping in the desktop's own messages; no token has them.
    return std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7F && c != '"' && c != '\\'; });
}

} // namespace

TCopyDataStruct MakeCopyData(std::u16string_view path, std::string_view activationToken)
{
    TCopyDataStruct record;
    // The 1 counts the zero unit between path and token. When the two together exceed the limit,
    // the token is dropped and the path still goes.
    const bool withToken =
        TokenCanTravel(activationToken) && 2 * (path.size() + 1 + activationToken.size()) <= MaxCopyDataBytes;
    record.cbData = static_cast<uint32_t>(2 * path.size());
    record.lpData.reserve(record.cbData);
    for (const char16_t unit : path)
        LittleEndian::Append(record.lpData, unit, 2);
    if (withToken) {
        record.dwData = CopyDataWithActivationToken;
        LittleEndian::Append(record.lpData, 0, 2);
        for (const char c : activationToken)
            LittleEndian::Append(record.lpData, static_cast<uint8_t>(c), 2);
        record.cbData = static_cast<uint32_t>(record.lpData.size());
    }
    return record;
}

std::vector<uint8_t> EncodeCopyData(const TCopyDataStruct& record)
{
    std::vector<uint8_t> out;
    out.reserve(CopyDataHeaderSize + record.lpData.size());
    LittleEndian::Append(out, record.dwData, 8);
    LittleEndian::Append(out, record.cbData, 4);
    out.insert(out.end(), record.lpData.begin(), record.lpData.end());
    return out;
}

bool TCopyDataReader::Append(const uint8_t* data, size_t size)
{
    if (FMalformed)
        return false;
    FBuffer.insert(FBuffer.end(), data, data + size);
    // The length is judged as soon as the header is whole, so an oversized record is refused
    // before its body is awaited.
    if (FBuffer.size() >= CopyDataHeaderSize && Get(FBuffer.data() + 8, 4) > MaxCopyDataBytes) {
        FMalformed = true;
        FBuffer.clear();
    }
    return !FMalformed;
}

size_t TCopyDataReader::Needed() const
{
    if (FMalformed)
        return 0;
    if (FBuffer.size() < CopyDataHeaderSize)
        return CopyDataHeaderSize - FBuffer.size();
    // With cbData 10 the record is 22 bytes whole; 15 buffered bytes leave 7 to read.
    const size_t whole = CopyDataHeaderSize + Get(FBuffer.data() + 8, 4);
    return whole > FBuffer.size() ? whole - FBuffer.size() : 0;
}

std::optional<TCopyDataStruct> TCopyDataReader::Next()
{
    if (FMalformed || FBuffer.size() < CopyDataHeaderSize)
        return std::nullopt;
    const auto cbData = static_cast<uint32_t>(Get(FBuffer.data() + 8, 4));
    if (FBuffer.size() < CopyDataHeaderSize + cbData)
        return std::nullopt;
    TCopyDataStruct record;
    record.dwData = Get(FBuffer.data(), 8);
    record.cbData = cbData;
    const auto begin = FBuffer.begin() + static_cast<std::ptrdiff_t>(CopyDataHeaderSize);
    const auto end = begin + cbData;
    record.lpData.assign(begin, end);
    FBuffer.erase(FBuffer.begin(), end);
    // The next record's header may already be here; check it as soon as it is whole.
    if (FBuffer.size() >= CopyDataHeaderSize && Get(FBuffer.data() + 8, 4) > MaxCopyDataBytes) {
        FMalformed = true;
        FBuffer.clear();
    }
    return record;
}

std::u16string ReceivedText(const TCopyDataStruct& record)
{
    // A record may claim more bytes than its block holds, so the smaller count bounds every read.
    const size_t bytes = std::min<size_t>(record.cbData, record.lpData.size());
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const auto unit = static_cast<char16_t>(LittleEndian::Get16(record.lpData.data() + i));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

std::string ActivationToken(const TCopyDataStruct& record)
{
    if (record.dwData != CopyDataWithActivationToken)
        return {};
    const size_t bytes = std::min<size_t>(record.cbData, record.lpData.size());
    size_t i = 0;
    while (i + 1 < bytes && LittleEndian::Get16(record.lpData.data() + i) != 0)
        i += 2;
    std::string token;
    // Steps over the zero unit first. Without one, i already stands at the end and the token stays
    // empty.
    for (i += 2; i + 1 < bytes; i += 2) {
        const auto unit = LittleEndian::Get16(record.lpData.data() + i);
        if (unit == 0)
            break;
        // Tested before narrowing to char, which would turn 0x0141 into the letter A.
        if (unit >= 0x80)
            return {};
        token.push_back(static_cast<char>(unit));
    }
    return TokenCanTravel(token) ? token : std::string();
}

std::u16string TrimToPath(std::u16string_view text)
{
    const size_t n = text.size();
    if (n < 2)
        return {};
    // From the second-to-last unit back to the first.
    for (size_t i = n - 1; i-- > 0;) {
        // The dot's index plus one keeps the dot, and 3 more units may follow: "a.jpeg" has its
        // dot at 1 and becomes "a.jpe".
        if (text[i] == u'.')
            return std::u16string(text.substr(0, std::min(i + 1 + 3, n)));
    }
    return {};
}
