/*
 * Appends integers, raw spans and text to one vector in call order, with nothing added between
 * them, until Take hands the result over.
 */
#pragma once

#include "LittleEndian.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace Formc {

// A growing byte buffer for the form stream and the icon resources; multi-byte fields go in
// little-endian.
class ByteWriter
{
public:
    void U8(std::uint8_t Value) { FBytes.push_back(Value); }
    // 0x1234 goes in as 34 12.
    void U16(std::uint16_t Value) { Bytes(LittleEndianBytes(Value)); }
    void U32(std::uint32_t Value) { Bytes(LittleEndianBytes(Value)); }
    void I16(std::int16_t Value) { Bytes(LittleEndianBytes(Value)); }
    void I32(std::int32_t Value) { Bytes(LittleEndianBytes(Value)); }
    void Bytes(std::span<const std::uint8_t> Data)
    {
        FBytes.insert(FBytes.end(), Data.begin(), Data.end());
    }
    // Writes no length and no terminator; a format that needs one must add it separately.
    void Chars(std::string_view Text)
    {
        for (char c : Text)
            U8(static_cast<std::uint8_t>(c));
    }

    std::size_t Size() const { return FBytes.size(); }
    // Moves the buffer out without copying, so call it last.
    std::vector<std::uint8_t> Take() { return std::move(FBytes); }

private:
    std::vector<std::uint8_t> FBytes;
};

} // namespace Formc
