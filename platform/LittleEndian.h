#pragma once

// Little-endian integers in byte buffers: the byte order of tileset files and of the
// hand-off record, whatever the processor's own.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LittleEndian {

// The unsigned value of the size bytes at in (at most 8), least significant first.
constexpr uint64_t Get(const uint8_t* in, size_t size)
{
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = value << 8 | in[i];
    return value;
}

constexpr uint16_t Get16(const uint8_t* in)
{
    return static_cast<uint16_t>(Get(in, 2));
}

// Sizes, counts and addresses are two's-complement.
constexpr int32_t GetInt32(const uint8_t* in)
{
    return static_cast<int32_t>(static_cast<uint32_t>(Get(in, 4)));
}

// Writes the low size bytes of value at out, least significant first.
constexpr void Put(uint8_t* out, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr void PutInt32(uint8_t* out, int32_t value)
{
    Put(out, static_cast<uint32_t>(value), 4);
}

inline void Append(std::vector<uint8_t>& out, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace LittleEndian
