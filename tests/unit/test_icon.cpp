/*
 * Two tests decode the program's own MAINICON with LoadIconResource. The first reads chosen pixels
 * out of the RGBA result. The second takes the embedded group and image bytes, damages a copy of
 * one of them per row, and installs the pair as the resource table before loading again.
 * ScopedResources has to be alive during the load, since LoadIconResource is given nothing but a
 * name.
 */
#include "Icon.hpp"
#include "Resources.hpp"

#include "support/ProcessState.hpp"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::array<BYTE, 4> PixelAt(const TIconImage& Icon, int X, int Y)
{
    // Four bytes per pixel, rows from the top: with a side of 32, (16, 1) starts at byte (1 * 32 +
    // 16) * 4 = 192. The index is unchecked, so callers assert the size first.
    const BYTE* p = &Icon.Rgba[static_cast<std::size_t>(Y * TIconImage::Side + X) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Returns a copy, which a test may change without touching the embedded bytes. A missing resource
// records a failure but does not stop the test, so callers must also assert that the result is not
// empty.
std::vector<std::uint8_t> ProgramResource(std::string_view Type, std::string_view Name)
{
    for (const TResourceEntry& entry : ProgramResources())
        if (entry.Type == Type && entry.Name == Name)
            return {entry.Data.begin(), entry.Data.end()};
    ADD_FAILURE() << "the program has no resource " << Name;
    return {};
}

} // namespace

TEST(MainIcon, DecodesColoursAndTransparencyTopRowFirst)
{
    const TestSupport::ScopedResources program(ProgramResources());
    const TIconImage icon = LoadIconResource("MAINICON");
    ASSERT_EQ(icon.Rgba.size(), 32u * 32u * 4u);
    using Rgba = std::array<BYTE, 4>;
    // Corners are transparent; the frame is black; the top-left block is the red of the
    // drawing and the top-right block white (resources/mainicon.xpm).
    EXPECT_EQ(PixelAt(icon, 0, 0)[3], 0);
    EXPECT_EQ(PixelAt(icon, 31, 31)[3], 0);
    EXPECT_EQ(PixelAt(icon, 1, 0), (Rgba{0x00, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(PixelAt(icon, 1, 1), (Rgba{0xE0, 0x40, 0x3C, 0xFF}));
    EXPECT_EQ(PixelAt(icon, 16, 1), (Rgba{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(PixelAt(icon, 31, 1), (Rgba{0x00, 0x00, 0x00, 0xFF}));
}

TEST(MainIcon, MissingOrDamagedIconsRaiseFixedMessages)
{
    const std::vector<std::uint8_t> group = ProgramResource(RT_GROUP_ICON, "MAINICON");
    const std::vector<std::uint8_t> image = ProgramResource(RT_ICON, "#1");
    ASSERT_FALSE(group.empty());
    ASSERT_FALSE(image.empty());

    using Damage =
        std::function<void(std::vector<std::uint8_t> & Group, std::vector<std::uint8_t> & Image)>;
    struct Row
    {
        const char* What;
        Damage Apply;
    };
    // The offsets are those of little-endian fields, and one low byte is enough to spoil them. In
    // the image's 40-byte header, 4 is the width, 8 the height (picture and mask together, so 64
    // is right and 32 leaves no mask), 14 the bit count and 32 the colour count. The group has a
    // 6-byte header, then its entry, whose image number is at 12.
    const Row rows[] = {
        {"image one byte short", [](auto&, auto& Image) { Image.pop_back(); }},
        {"image header cut", [](auto&, auto& Image) { Image.resize(39); }},
        {"image of 8 bits", [](auto&, auto& Image) { Image[14] = 8; }},
        {"image without its mask rows", [](auto&, auto& Image) { Image[8] = 32; }},
        {"image 16 wide", [](auto&, auto& Image) { Image[4] = 16; }},
        {"image with 17 colours", [](auto&, auto& Image) { Image[32] = 17; }},
        {"group of cursors", [](auto& Group, auto&) { Group[2] = 2; }},
        {"group with no entries", [](auto& Group, auto&) { Group[4] = 0; }},
        {"group claiming an entry it lacks", [](auto& Group, auto&) { Group[4] = 2; }},
        {"group naming a missing image", [](auto& Group, auto&) { Group[6 + 12] = 2; }},
        {"group of 16 x 16 only", [](auto& Group, auto&) { Group[6] = 16; }},
        {"group cut short", [](auto& Group, auto&) { Group.resize(5); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // Fresh copies for each row, so that one row's damage cannot hide behind another's.
        std::vector<std::uint8_t> damagedGroup = group;
        std::vector<std::uint8_t> damagedImage = image;
        row.Apply(damagedGroup, damagedImage);
        const TResourceEntry table[] = {{RT_GROUP_ICON, "MAINICON", damagedGroup},
                                        {RT_ICON, "#1", damagedImage}};
        // Declared after the table and the vectors, so it is destroyed before them.
        const TestSupport::ScopedResources installed(table);
        try {
            LoadIconResource("MAINICON");
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Icon MAINICON is not a valid 32 x 32, 16-colour icon");
        }
    }

    // An absent group is a different error from a damaged one, even with the image present; a
    // group whose image is absent counts as damaged above.
    const TResourceEntry noGroup[] = {{RT_ICON, "#1", image}};
    const TestSupport::ScopedResources installed(noGroup);
    try {
        LoadIconResource("MAINICON");
        ADD_FAILURE() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource MAINICON not found");
    }
}
