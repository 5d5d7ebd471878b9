#pragma once

#include "SysUtils.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// An icon image ready for the window system: 32 x 32 pixels, top row first, four bytes each
// (red, green, blue, alpha); alpha is 0 where the icon's mask lets the background through.
struct TIconImage
{
    static constexpr int Side = 32;
    std::vector<BYTE> Rgba;
};

// The 32 x 32, 16-colour image of the icon group Name among the installed resources.
// "Resource <Name> not found" (EResNotFound) when the group is missing; SInvalidIcon
// (EInvalidGraphic) when the group or its image is damaged, missing or of another kind.
TIconImage LoadIconResource(std::string_view Name);

// The two layouts on their own. The group (GRPICONDIR) yields the resource id of its 32 x 32,
// 16-colour entry; the image is a BITMAPINFOHEADER with the doubled height, 16 colours, the
// 4-bit colour rows and the 1-bit mask rows, both bottom row first. Both raise SInvalidIcon
// with Name filled in.
WORD IconImageIdFromGroup(std::span<const std::uint8_t> Group, std::string_view Name);
TIconImage DecodeIconImage(std::span<const std::uint8_t> Image, std::string_view Name);
