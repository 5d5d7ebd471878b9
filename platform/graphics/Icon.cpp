#include "Icon.hpp"

#include "BitmapFileLayout.hpp"
#include "LittleEndian.hpp"
#include "Resources.hpp"

#include <array>
#include <string>

namespace {

constexpr int IconSide = TIconImage::Side;
constexpr WORD IconBitCount = 4;
constexpr std::size_t IconColors = std::size_t{1} << IconBitCount;
constexpr std::size_t GroupHeaderSize = 6;
constexpr std::size_t GroupEntrySize = 14;
constexpr std::size_t ColorRowBytes = RowStride(IconSide, IconBitCount);
constexpr std::size_t MaskRowBytes = RowStride(IconSide, 1);

[[noreturn]] void InvalidIcon(std::string_view Name)
{
    throw EInvalidGraphic(Format(Messages::SInvalidIcon, {Name}));
}

// Little-endian fields at fixed offsets of a block whose size was checked first.
class TFieldReader
{
public:
    explicit TFieldReader(std::span<const std::uint8_t> Bytes) : FBytes(Bytes) {}
    BYTE U8(std::size_t At) const { return FBytes[At]; }
    WORD U16(std::size_t At) const { return Field<WORD>(At); }
    DWORD U32(std::size_t At) const { return Field<DWORD>(At); }
    std::int32_t I32(std::size_t At) const { return Field<std::int32_t>(At); }

private:
    template <typename T> T Field(std::size_t At) const
    {
        return FromLittleEndian<T>(FBytes.subspan(At).template first<sizeof(T)>());
    }

    std::span<const std::uint8_t> FBytes;
};

} // namespace

WORD IconImageIdFromGroup(std::span<const std::uint8_t> Group, std::string_view Name)
{
    if (Group.size() < GroupHeaderSize)
        InvalidIcon(Name);
    const TFieldReader header(Group);
    const WORD idReserved = header.U16(0);
    const WORD idType = header.U16(2);
    const WORD idCount = header.U16(4);
    if (idReserved != 0 || idType != 1 || idCount == 0 ||
        (Group.size() - GroupHeaderSize) / GroupEntrySize < idCount)
        InvalidIcon(Name);
    for (std::size_t i = 0; i < idCount; ++i) {
        const TFieldReader entry(Group.subspan(GroupHeaderSize + i * GroupEntrySize));
        const BYTE bWidth = entry.U8(0);
        const BYTE bHeight = entry.U8(1);
        const BYTE bColorCount = entry.U8(2);
        const WORD wBitCount = entry.U16(6);
        const WORD nId = entry.U16(12);
        if (bWidth == IconSide && bHeight == IconSide &&
            (bColorCount == IconColors || wBitCount == IconBitCount))
            return nId;
    }
    InvalidIcon(Name);
}

TIconImage DecodeIconImage(std::span<const std::uint8_t> Image, std::string_view Name)
{
    if (Image.size() < InfoHeaderSize)
        InvalidIcon(Name);
    const TFieldReader header(Image);
    const DWORD biSize = header.U32(0);
    const std::int32_t biWidth = header.I32(4);
    const std::int32_t biHeight = header.I32(8);
    const WORD biPlanes = header.U16(12);
    const WORD biBitCount = header.U16(14);
    const DWORD biCompression = header.U32(16);
    const DWORD biClrUsed = header.U32(32);
    // The height counts the colour rows and the mask rows together.
    if (biSize != InfoHeaderSize || biWidth != IconSide || biHeight != 2 * IconSide ||
        biPlanes != 1 || biBitCount != IconBitCount || biCompression != BI_RGB ||
        biClrUsed > IconColors)
        InvalidIcon(Name);

    const std::size_t colors = biClrUsed == 0 ? IconColors : biClrUsed;
    const std::size_t tableAt = InfoHeaderSize;
    const std::size_t colorRowsAt = tableAt + colors * ColorTableEntrySize;
    const std::size_t maskRowsAt = colorRowsAt + ColorRowBytes * IconSide;
    if (Image.size() < maskRowsAt + MaskRowBytes * IconSide)
        InvalidIcon(Name);

    TIconImage icon;
    icon.Rgba.resize(std::size_t{IconSide} * IconSide * 4);
    for (int y = 0; y < IconSide; ++y) {
        const std::size_t storedRow = static_cast<std::size_t>(IconSide - 1 - y);
        const std::uint8_t* colorRow = Image.data() + colorRowsAt + storedRow * ColorRowBytes;
        const std::uint8_t* maskRow = Image.data() + maskRowsAt + storedRow * MaskRowBytes;
        for (int x = 0; x < IconSide; ++x) {
            const auto column = static_cast<std::size_t>(x);
            const BYTE pair = colorRow[column / 2];
            const std::size_t index = (x % 2 == 0) ? pair >> 4 : pair & 0x0F;
            const bool transparent = (maskRow[column / 8] & (0x80 >> (x % 8))) != 0;
            BYTE* pixel = &icon.Rgba[(static_cast<std::size_t>(y) * IconSide + column) * 4];
            if (transparent)
                continue; // left transparent black
            if (index >= colors)
                InvalidIcon(Name);
            const std::uint8_t* quad =
                Image.data() + tableAt + index * ColorTableEntrySize; // blue, green, red
            pixel[0] = quad[2];
            pixel[1] = quad[1];
            pixel[2] = quad[0];
            pixel[3] = 0xFF;
        }
    }
    return icon;
}

TIconImage LoadIconResource(std::string_view Name)
{
    const auto group = FindResourceData(RT_GROUP_ICON, Name);
    if (!group)
        throw EResNotFound(Format(Messages::SResNotFound, {Name}));
    const WORD id = IconImageIdFromGroup(*group, Name);
    // Icon images are found by number, written as "#<id>". Built by appending: g++ 12 at -O3
    // warns falsely (-Wrestrict) about the '"#" + std::string' form.
    std::string imageName(1, '#');
    imageName += std::to_string(id);
    const auto image = FindResourceData(RT_ICON, imageName);
    if (!image)
        InvalidIcon(Name);
    return DecodeIconImage(*image, Name);
}
