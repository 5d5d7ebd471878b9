#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>

// Every multi-byte field of the stored formats (BMP files, icon resources, the form stream and
// its picture payload) is little-endian, whatever the machine is. These are the only places that
// know the byte order, for the build-time form compiler and the layer alike.

template <typename T> constexpr std::array<std::uint8_t, sizeof(T)> LittleEndianBytes(T Value)
{
    static_assert(std::is_integral_v<T>);
    auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(Value));
    std::array<std::uint8_t, sizeof(T)> bytes{};
    for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8)
        bytes[i] = static_cast<std::uint8_t>(bits & 0xFF);
    return bytes;
}

template <typename T> constexpr T FromLittleEndian(std::span<const std::uint8_t, sizeof(T)> bytes)
{
    static_assert(std::is_integral_v<T>);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

// Fixed-size little-endian records: the field order of a header is written out once, where the
// header is read or written, and every offset stays inside the array by construction.
template <std::size_t N> class LittleEndianWriter
{
public:
    template <typename T> LittleEndianWriter& Put(T Value)
    {
        for (std::uint8_t byte : LittleEndianBytes(Value))
            FBytes.at(FUsed++) = byte;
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
    explicit LittleEndianReader(std::span<const std::uint8_t, N> Bytes) : FBytes(Bytes) {}

    template <typename T> LittleEndianReader& Get(T& Value)
    {
        if (FUsed + sizeof(T) > N)
            throw std::out_of_range("LittleEndianReader: record too short");
        Value = FromLittleEndian<T>(FBytes.subspan(FUsed).template first<sizeof(T)>());
        FUsed += sizeof(T);
        return *this;
    }

private:
    std::span<const std::uint8_t, N> FBytes;
    std::size_t FUsed = 0;
};

template <std::size_t N>
LittleEndianReader(const std::array<std::uint8_t, N>&) -> LittleEndianReader<N>;
template <std::size_t N>
LittleEndianReader(std::span<const std::uint8_t, N>) -> LittleEndianReader<N>;
