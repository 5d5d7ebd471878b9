// The bytes as a BMP file.
#include "ReaderEntries.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    RequireRuleKept(ReadAsBitmapFile({Data, Size}));
    return 0;
}
