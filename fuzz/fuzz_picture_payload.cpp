// The bytes as the stored payload of a picture (class name, size, BMP file).
#include "ReaderEntries.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    RequireRuleKept(ReadAsPicturePayload({Data, Size}));
    return 0;
}
