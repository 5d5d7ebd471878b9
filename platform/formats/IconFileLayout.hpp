#pragma once

#include "FileRecord.hpp"

#include <cstddef>
#include <cstdint>

// The icon directory records, field names as the format defines them. An .ico file and an icon
// group resource (RT_GROUP_ICON) start with the same directory header; their entries describe an
// image alike and differ only in how they find it: an offset in the file, a resource id in the
// group. The image itself is a BITMAPINFOHEADER with the doubled height, its colour table, the
// colour rows and the 1-bit mask rows (BitmapFileLayout.hpp). The form compiler that writes
// icons and the layer that reads them share it.

// The header of an .ico file, and of an icon group resource (GRPICONDIR) alike.
struct ICONDIR
{
    std::uint16_t idReserved = 0;
    std::uint16_t idType = 0;
    std::uint16_t idCount = 0;

    static constexpr std::size_t Size = 6;
    template <class Self, class Visit> static constexpr void Fields(Self& Record, Visit&& Field)
    {
        Field(Record.idReserved);
        Field(Record.idType);
        Field(Record.idCount);
    }
};

// What a directory entry says about its image, alike in the file and in the group resource.
struct ICONENTRYDESCRIPTION
{
    std::uint8_t bWidth = 0;
    std::uint8_t bHeight = 0;
    std::uint8_t bColorCount = 0;
    std::uint8_t bReserved = 0;
    std::uint16_t wPlanes = 0;
    std::uint16_t wBitCount = 0;
    std::uint32_t dwBytesInRes = 0;

    template <class Self, class Visit> static constexpr void Fields(Self& Record, Visit&& Field)
    {
        Field(Record.bWidth);
        Field(Record.bHeight);
        Field(Record.bColorCount);
        Field(Record.bReserved);
        Field(Record.wPlanes);
        Field(Record.wBitCount);
        Field(Record.dwBytesInRes);
    }
};

// One image of an icon group resource, found by its resource id.
struct GRPICONDIRENTRY : ICONENTRYDESCRIPTION
{
    std::uint16_t nId = 0;

    static constexpr std::size_t Size = 14;
    template <class Self, class Visit> static constexpr void Fields(Self& Record, Visit&& Field)
    {
        ICONENTRYDESCRIPTION::Fields(Record, Field);
        Field(Record.nId);
    }
};

// One image of an .ico file, found by its offset in the file.
struct ICONDIRENTRY : ICONENTRYDESCRIPTION
{
    std::uint32_t dwImageOffset = 0;

    static constexpr std::size_t Size = 16;
    template <class Self, class Visit> static constexpr void Fields(Self& Record, Visit&& Field)
    {
        ICONENTRYDESCRIPTION::Fields(Record, Field);
        Field(Record.dwImageOffset);
    }
};

static_assert(RecordFieldBytes<ICONDIR>() == ICONDIR::Size);
static_assert(RecordFieldBytes<GRPICONDIRENTRY>() == GRPICONDIRENTRY::Size);
static_assert(RecordFieldBytes<ICONDIRENTRY>() == ICONDIRENTRY::Size);

// idType of a directory of icons (2 would be cursors).
inline constexpr std::uint16_t IconDirectoryType = 1;
