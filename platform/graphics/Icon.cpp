/*
 * Turns an icon group resource into 32 x 32 RGBA pixels. LoadIconResource finds the group by name,
 * IconImageIdFromGroup picks the number of the first fitting entry, and that number leads to the
 * image resource which DecodeIconImage unpacks. Both steps work on plain byte spans and check the
 * length before they read what it covers. A missing group has its own exception; the other checks
 * here end in InvalidIcon, which carries the name the caller asked for.
 */
#include "Icon.hpp"

#include "BitmapFileLayout.hpp"
#include "IconFileLayout.hpp"
#include "Resources.hpp"

#include <array>
#include <string>

namespace {

constexpr int IconSide = TIconImage::Side;
constexpr WORD IconBitCount = 4;
constexpr std::size_t IconColors = std::size_t{1} << IconBitCount;
// A row of 32 pixels takes 32 * 4 / 8 = 16 colour bytes and 32 / 8 = 4 mask bytes, both already
// multiples of four, so neither kind of row has padding.
constexpr std::size_t ColorRowBytes = RowStride(IconSide, IconBitCount);
constexpr std::size_t MaskRowBytes = RowStride(IconSide, 1);

[[noreturn]] void InvalidIcon(std::string_view Name)
{
    throw EInvalidGraphic(Format(Messages::SInvalidIcon, {Name}));
}

// The record at At, whose bytes the caller has checked are there.
template <class Record> Record RecordAt(std::span<const std::uint8_t> Bytes, std::size_t At)
{
    return ReadRecord<Record>(Bytes.subspan(At).first<Record::Size>());
}

} // namespace

WORD IconImageIdFromGroup(std::span<const std::uint8_t> Group, std::string_view Name)
{
    if (Group.size() < ICONDIR::Size)
        InvalidIcon(Name);
    const auto directory = RecordAt<ICONDIR>(Group, 0);
    // The division gives the number of whole entries after the directory, so the loop below needs
    // no length check of its own. The size test above keeps the subtraction from wrapping.
    if (directory.idReserved != 0 || directory.idType != IconDirectoryType ||
        directory.idCount == 0 ||
        (Group.size() - ICONDIR::Size) / GRPICONDIRENTRY::Size < directory.idCount)
        InvalidIcon(Name);
    for (std::size_t i = 0; i < directory.idCount; ++i) {
        const auto entry =
            RecordAt<GRPICONDIRENTRY>(Group, ICONDIR::Size + i * GRPICONDIRENTRY::Size);
        // Either the colour count or the bit count is enough to accept an entry, and the first
        // match in directory order wins.
        if (entry.bWidth == IconSide && entry.bHeight == IconSide &&
            (entry.bColorCount == IconColors || entry.wBitCount == IconBitCount))
            return entry.nId;
    }
    InvalidIcon(Name);
}

TIconImage DecodeIconImage(std::span<const std::uint8_t> Image, std::string_view Name)
{
    if (Image.size() < BITMAPINFOHEADER::Size)
        InvalidIcon(Name);
    const auto header = RecordAt<BITMAPINFOHEADER>(Image, 0);
    // The height counts the colour rows and the mask rows together.
    if (header.biSize != InfoHeaderSize || header.biWidth != IconSide ||
        header.biHeight != 2 * IconSide || header.biPlanes != 1 ||
        header.biBitCount != IconBitCount || header.biCompression != BI_RGB ||
        header.biClrUsed > IconColors)
        InvalidIcon(Name);

    const std::size_t colors = header.biClrUsed == 0 ? IconColors : header.biClrUsed;
    const std::size_t tableAt = InfoHeaderSize;
    const std::size_t colorRowsAt = tableAt + colors * ColorTableEntrySize;
    const std::size_t maskRowsAt = colorRowsAt + ColorRowBytes * IconSide;
    // Checked before any row pointer is formed. With a full table the image needs 40 + 16 * 4 + 16
    // * 32 + 4 * 32 = 744 bytes; bytes beyond that are ignored.
    if (Image.size() < maskRowsAt + MaskRowBytes * IconSide)
        InvalidIcon(Name);

    TIconImage icon;
    icon.Rgba.resize(std::size_t{IconSide} * IconSide * 4);
    for (int y = 0; y < IconSide; ++y) {
        // Rows are stored bottom first, so y = 0 reads stored row 31 and y = 31 reads stored row
        // 0.
        const std::size_t storedRow = static_cast<std::size_t>(IconSide - 1 - y);
        const std::uint8_t* colorRow = Image.data() + colorRowsAt + storedRow * ColorRowBytes;
        const std::uint8_t* maskRow = Image.data() + maskRowsAt + storedRow * MaskRowBytes;
        for (int x = 0; x < IconSide; ++x) {
            const auto column = static_cast<std::size_t>(x);
            const BYTE pair = colorRow[column / 2];
            // The left pixel of a pair sits in the high four bits: 0x3A gives index 3 for an even
            // x and 10 for the odd x after it.
            const std::size_t index = (x % 2 == 0) ? pair >> 4 : pair & 0x0F;
            // The leftmost pixel is the top bit of its byte: x = 10 tests byte 1 with 0x80 >> 2 =
            // 0x20.
            const bool transparent = (maskRow[column / 8] & (0x80 >> (x % 8))) != 0;
            BYTE* pixel = &icon.Rgba[(static_cast<std::size_t>(y) * IconSide + column) * 4];
            // resize has already zeroed the pixel, so skipping it is enough. The skip comes before
            // the index check, so a masked pixel may carry an index outside the table.
            if (transparent)
                continue; // left transparent black
            // A table shorter than 16 entries leaves some four-bit values without a colour;
            // reading on would take colour row bytes for a table entry.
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
    // The group is there but its image is not, so the error names the group rather than the
    // numbered image.
    if (!image)
        InvalidIcon(Name);
    return DecodeIconImage(*image, Name);
}
