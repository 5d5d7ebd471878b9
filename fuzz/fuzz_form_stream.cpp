// The bytes as the stored form TFORM1 of TForm1, read without a window.
#include "ReaderEntries.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    RequireRuleKept(ReadAsFormStream({Data, Size}));
    return 0;
}
