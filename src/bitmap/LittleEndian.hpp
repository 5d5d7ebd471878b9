#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Fixed-size little-endian records: the field order of a header is written out once, where the
// header is read or written, and every offset stays inside the array by construction.
template <std::size_t N> class LittleEndianWriter
{
public:
    template <typename T> LittleEndianWriter& Put(T value)
    {
        auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
        for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8)
            FBytes.at(FUsed++) = static_cast<std::uint8_t>(bits & 0xFF);
        return *this;
    }
    const std::array<std::uint8_t, N>& Bytes() const noexcept { return FBytes; }

private:
    std::array<std::uint8_t, N> FBytes{};
    std::size_t FUsed = 0;
};

template <std::size_t N> class LittleEndianReader
{
public:
    explicit LittleEndianReader(const std::array<std::uint8_t, N>& bytes) : FBytes(bytes) {}

    template <typename T> LittleEndianReader& Get(T& value)
    {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<std::uint64_t>(FBytes.at(FUsed++)) << (8 * i);
        value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
        return *this;
    }

private:
    const std::array<std::uint8_t, N>& FBytes;
    std::size_t FUsed = 0;
};
