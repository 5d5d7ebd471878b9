#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Formc {

// The group entry refers to its image by this id; the resource table names it "#1", the
// platform's spelling of a numeric resource id.
inline constexpr std::uint16_t IconImageId = 1;

// The one icon is square, this many pixels a side.
inline constexpr int IconSize = 32;

struct IconResources
{
    // RT_ICON: BITMAPINFOHEADER, 16-entry colour table, 4-bit XOR image, 1-bit AND mask.
    std::vector<std::uint8_t> Image;
    // RT_GROUP_ICON: GRPICONDIR with one GRPICONDIRENTRY pointing at IconImageId.
    std::vector<std::uint8_t> Group;
    // The same image as a .ico file, for a resource compiler: ICONDIR, one ICONDIRENTRY, the
    // image. The compiler makes RT_ICON and RT_GROUP_ICON of it as above.
    std::vector<std::uint8_t> File;
};

// Turns a 32 x 32 XPM of at most 16 colours ("c None" marks transparent pixels) into the icon
// resources of a Windows executable. Throws FormcError "<fileName>:<line>: expected <what>".
IconResources CompileXpmIcon(std::string_view Text, std::string_view FileName);

// The same icon as 8-bit RGBA, rows top first, for desktops that take a PNG; "c None" pixels are
// transparent black. Throws as CompileXpmIcon does.
std::vector<std::uint8_t> XpmIconRgba(std::string_view Text, std::string_view FileName);

} // namespace Formc
