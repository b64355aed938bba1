#pragma once

// The copy-data record a second start sends to the running viewer, how it travels over the
// local socket, and how the receiver turns it into a path. No GUI toolkit here, so the same
// code serves the window, the sender and the fuzzer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// dwData, cbData and the cbData bytes at lpData, owned here instead of pointed to.
struct TCopyDataStruct {
    uint64_t dwData = 0;
    uint32_t cbData = 0;
    std::vector<uint8_t> lpData;
};

// The longest path a record may carry: 32,767 UTF-16 units less the terminating zero.
inline constexpr uint32_t MaxCopyDataBytes = 65534;

// On the wire: dwData (8 bytes), cbData (4 bytes), both little-endian, then exactly cbData
// bytes. The length prefix keeps two records from ever running together.
inline constexpr size_t CopyDataHeaderSize = 12;

// dwData of a record whose block carries, after the path and one zero unit, the activation
// token the desktop gave the second start, for the window to come forward with. A receiver
// that reads the text up to its first zero unit reads the path alone.
inline constexpr uint64_t CopyDataWithActivationToken = 1;
// The longest token a record carries; a longer one, or one with other than printable ASCII,
// is left out.
inline constexpr size_t MaxActivationTokenUnits = 512;

// The record of a path: dwData 0, cbData twice its length in UTF-16 units, no terminating zero.
// With an activation token that may travel (see ActivationToken), dwData is
// CopyDataWithActivationToken and the token follows the path after one zero unit.
TCopyDataStruct MakeCopyData(std::u16string_view path, std::string_view activationToken = {});
std::vector<uint8_t> EncodeCopyData(const TCopyDataStruct& record);

// Collects the bytes of a connection and cuts whole records out of them.
class TCopyDataReader {
public:
    // Adds received bytes. False once the stream is malformed (a cbData above
    // MaxCopyDataBytes): the connection is to be dropped and nothing acted on.
    bool Append(const uint8_t* data, size_t size);
    // The next whole record, if one has arrived.
    std::optional<TCopyDataStruct> Next();
    bool Malformed() const { return FMalformed; }
    // Bytes of a record begun but not finished.
    size_t Pending() const { return FBuffer.size(); }
    // How many more bytes make the next record whole (its header counted), so that a caller
    // can read exactly one record and nothing after it; 0 when a whole record is here.
    size_t Needed() const;

private:
    std::vector<uint8_t> FBuffer;
    bool FMalformed = false;
};

// The received text: the whole UTF-16LE units within the first cbData bytes, ending at the
// first zero unit. Nothing outside cbData bytes is read.
std::u16string ReceivedText(const TCopyDataStruct& record);

// The activation token a record carries; empty when it carries none, or one that is not
// 1 to MaxActivationTokenUnits printable ASCII characters, quotes and backslashes not among them.
std::string ActivationToken(const TCopyDataStruct& record);

// The path in the received text: up to the last '.' (the last unit is never examined) and
// at most three units after it; empty when no '.' is found.
std::u16string TrimToPath(std::u16string_view text);
