#include "HandOff.h"

std::u16string HandOffPath(std::u16string_view received, const TFileExists& exists)
{
    return exists(received) ? std::u16string(received) : TrimToPath(received);
}

std::u16string HandOffPath(const TCopyDataStruct& record, const TFileExists& exists)
{
    return HandOffPath(std::u16string_view(ReceivedText(record)), exists);
}
