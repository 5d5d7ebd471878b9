/*
 * Turns an XPM picture into a 16-colour Windows icon, or into plain RGBA pixels. ReadXpm does the
 * parsing for both: it collects the string literals, reads the header, the colour lines and the
 * pixel rows in that order, and reduces them to a palette with one index and one transparency flag
 * per pixel. CompileXpmIcon then builds the image bytes first, because the icon group and the .ico
 * file both state their size. Checks on the input sit in the reading half, and the writing half
 * relies on them: the size is fixed and the indexes fit four bits.
 */
#include "XpmIcon.hpp"

#include "BitmapFileLayout.hpp"
#include "ByteWriter.hpp"
#include "FormcError.hpp"
#include "IconFileLayout.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <string>

namespace Formc {
namespace {

constexpr int BitCount = 4;
constexpr std::size_t ColourTableEntries = std::size_t{1} << BitCount;
// The fault text in ReadXpm spells this limit out, so the two have to change together.
constexpr std::size_t MaxCharsPerPixel = 4;

struct XpmString
{
    std::string Text;
    int Line = 0;
};

// Compared member by member when the palette looks for a colour it already has.
struct Rgb
{
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    bool operator==(const Rgb&) const = default;
};

// What one colour line says. A transparent one keeps the default black as its colour, which
// ReadXpm relies on when it fills the palette.
struct PixelColour
{
    Rgb Colour;
    // "c None": the screen shows through.
    bool Transparent = false;
};

// Holds views only, so the text and the file name have to outlive the reader. The strings it hands
// out are copies with the line each starts on, which lets later checks point at the right line.
class XpmReader
{
public:
    XpmReader(std::string_view Text, std::string_view FileName) : FText(Text), FFileName(FileName)
    {
    }

    [[noreturn]] void Fail(int Line, std::string_view What) const
    {
        ThrowExpected(FFileName, Line, What);
    }

    // An XPM file is C source: only its string literals carry the image.
    std::vector<XpmString> Strings()
    {
        std::vector<XpmString> strings;
        // Kept in step with the position by each branch that passes a line break.
        int line = 1;
        std::size_t pos = 0;
        while (pos < FText.size()) {
            char c = FText[pos];
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (FText.substr(pos, 2) == "/*") {
                int start = line;
                std::size_t end = FText.find("*/", pos + 2);
                if (end == std::string_view::npos)
                    Fail(start, "end of comment");
                // Counts the breaks inside the comment, or faults further down would name too
                // early a line.
                line += static_cast<int>(
                    std::count(FText.begin() + static_cast<std::ptrdiff_t>(pos),
                               FText.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
                pos = end + 2;
            } else if (FText.substr(pos, 2) == "//") {
                // Stops on the line break and leaves it there, so that the next round counts it.
                pos = FText.find('\n', pos);
                if (pos == std::string_view::npos)
                    pos = FText.size();
            } else if (c == '"') {
                XpmString literal{{}, line};
                for (++pos;; ++pos) {
                    // A literal has to close on its own line, which is why one line number is
                    // enough for it.
                    if (pos >= FText.size() || FText[pos] == '\n')
                        Fail(line, "closing quote");
                    if (FText[pos] == '"')
                        break;
                    // The character behind a backslash is taken as it stands, so an escaped quote
                    // becomes part of the text and does not end it. Escapes are not decoded
                    // further: backslash and n give the letter n.
                    if (FText[pos] == '\\' && pos + 1 < FText.size() && FText[pos + 1] != '\n')
                        ++pos;
                    literal.Text.push_back(FText[pos]);
                }
                ++pos;
                strings.push_back(std::move(literal));
            } else {
                ++pos;
            }
        }
        return strings;
    }

    // The last line of the file, for faults about what is missing from it.
    int LastLine() const
    {
        int lines = 1 + static_cast<int>(std::count(FText.begin(), FText.end(), '\n'));
        return (!FText.empty() && FText.back() == '\n') ? lines - 1 : lines;
    }

private:
    std::string_view FText;
    std::string_view FFileName;
};

// Splits at blanks and tabs, and runs of them yield no empty words. The results are views into
// Text, so the string behind them has to stay alive while they are used.
std::vector<std::string_view> Words(std::string_view Text)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < Text.size()) {
        if (Text[pos] == ' ' || Text[pos] == '\t') {
            ++pos;
            continue;
        }
        std::size_t end = Text.find_first_of(" \t", pos);
        if (end == std::string_view::npos)
            end = Text.size();
        words.push_back(Text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// The whole word has to be a decimal number: "32x", a signed number, an empty word and a value too
// large for the type all give nullopt.
std::optional<std::size_t> ParseCount(std::string_view Word)
{
    std::size_t value = 0;
    auto [end, error] = std::from_chars(Word.data(), Word.data() + Word.size(), value);
    if (error != std::errc() || end != Word.data() + Word.size())
        return std::nullopt;
    return value;
}

// Callers pass two digits, so the value is at most 255 and the cast loses nothing. A sign or a
// stray character gives nullopt.
std::optional<std::uint8_t> ParseHexByte(std::string_view Digits)
{
    unsigned value = 0;
    auto [end, error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), value, 16);
    if (error != std::errc() || end != Digits.data() + Digits.size())
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Accepts "none" in either case and the form #RRGGBB, so #FF8000 gives 255, 128 and 0. Colour
// names and longer hex forms give nullopt, which ReadXpm reports with the line.
std::optional<PixelColour> ParseColourValue(std::string_view Value)
{
    constexpr std::string_view none = "none";
    // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case one, which is all this
    // comparison needs. The four-iterator form also compares the lengths.
    if (std::equal(Value.begin(), Value.end(), none.begin(), none.end(),
                   [](char Given, char Expected) { return (Given | 0x20) == Expected; }))
        return PixelColour{Rgb{}, true};
    if (Value.size() != 7 || Value[0] != '#')
        return std::nullopt;
    auto red = ParseHexByte(Value.substr(1, 2));
    auto green = ParseHexByte(Value.substr(3, 2));
    auto blue = ParseHexByte(Value.substr(5, 2));
    if (!red || !green || !blue)
        return std::nullopt;
    return PixelColour{Rgb{*red, *green, *blue}, false};
}

// The picture as the writers need it. ReadXpm leaves between 1 and 16 palette entries, and each
// index points at one of them, so the writers look colours up without a further check.
struct IndexedIcon
{
    std::vector<Rgb> Palette;
    // Palette index per pixel, top row first; transparent pixels carry the index of black.
    std::array<std::array<std::uint8_t, IconSize>, IconSize> Index{};
    std::array<std::array<bool, IconSize>, IconSize> Transparent{};
};

// Works in two stages: pixels are first tied to colour definitions, then the definitions in use
// are folded into a palette. A fault in between throws, so a returned icon is complete.
IndexedIcon ReadXpm(std::string_view Text, std::string_view FileName)
{
    XpmReader reader(Text, FileName);
    std::vector<XpmString> strings = reader.Strings();
    if (strings.empty())
        reader.Fail(reader.LastLine(), "XPM image strings");

    const XpmString& header = strings[0];
    std::vector<std::string_view> values = Words(header.Text);
    std::optional<std::size_t> width, height, colours, charsPerPixel;
    // Words after the fourth are ignored. With fewer than four, the counts stay empty and the next
    // test fails.
    if (values.size() >= 4) {
        width = ParseCount(values[0]);
        height = ParseCount(values[1]);
        colours = ParseCount(values[2]);
        charsPerPixel = ParseCount(values[3]);
    }
    if (!width || !height || !colours || !charsPerPixel)
        reader.Fail(header.Line, "width, height, colour count and characters per pixel");
    if (*width != IconSize || *height != IconSize)
        reader.Fail(header.Line, "32 x 32 pixels");
    if (*charsPerPixel < 1 || *charsPerPixel > MaxCharsPerPixel)
        reader.Fail(header.Line, "1 to 4 characters per pixel");
    const std::size_t cpp = *charsPerPixel;
    // The order of the tests matters: the count on the last line is unsigned and would wrap if
    // there were fewer strings than colours. A picture with 16 colours needs 1 + 16 + 32 = 49
    // strings; further ones are ignored.
    if (*colours < 1 || strings.size() - 1 < *colours ||
        strings.size() - 1 - *colours < static_cast<std::size_t>(IconSize))
        reader.Fail(reader.LastLine(), "colour lines followed by 32 pixel rows");

    // Definitions keep the order of the colour lines, so the palette follows the file.
    std::map<std::string, std::size_t> keyIndex;
    std::vector<PixelColour> definitions;
    for (std::size_t i = 0; i < *colours; ++i) {
        const XpmString& line = strings[1 + i];
        if (line.Text.size() < cpp)
            reader.Fail(line.Line, "pixel key ahead of the colour");
        // The key is cut off by width before the line is split into words, because a blank is a
        // valid key character: "  c None" defines the key " " as transparent.
        std::string key = line.Text.substr(0, cpp);
        std::vector<std::string_view> pairs = Words(std::string_view(line.Text).substr(cpp));
        std::optional<PixelColour> colour;
        // The rest of the line is read as pairs of a kind and a value. Kinds other than "c" are
        // passed over, and the last "c" counts.
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
            if (pairs[k] == "c")
                colour = ParseColourValue(pairs[k + 1]);
        }
        if (!colour)
            reader.Fail(line.Line, "colour 'c #RRGGBB' or 'c None'");
        // emplace leaves an existing entry alone and says so, which exposes a key defined twice.
        if (!keyIndex.emplace(key, definitions.size()).second)
            reader.Fail(line.Line, "distinct pixel keys");
        definitions.push_back(*colour);
    }

    // Pixels hold definition numbers for now, since the palette indexes exist only after all rows
    // have shown which definitions are in use.
    std::array<std::array<std::size_t, IconSize>, IconSize> definitionOf{};
    std::vector<bool> used(definitions.size(), false);
    for (int y = 0; y < IconSize; ++y) {
        const XpmString& row = strings[1 + *colours + static_cast<std::size_t>(y)];
        // An exact length keeps each substr below within the row and its keys whole: with 2
        // characters per pixel a row has 64, and pixel 5 is read at 10.
        if (row.Text.size() != IconSize * cpp)
            reader.Fail(row.Line, cpp == 1 ? "32 pixels of 1 character"
                                           : "32 pixels of " + std::to_string(cpp) + " characters");
        for (int x = 0; x < IconSize; ++x) {
            auto found = keyIndex.find(row.Text.substr(static_cast<std::size_t>(x) * cpp, cpp));
            if (found == keyIndex.end())
                reader.Fail(row.Line, "pixel keys defined in the colour lines");
            definitionOf[y][x] = found->second;
            used[found->second] = true;
        }
    }

    IndexedIcon icon;
    // Finds the colour or appends it, so keys with equal colours share one entry. Black, red and
    // None, in that order, get the indexes 0, 1 and 0.
    auto paletteIndex = [&](const Rgb& Colour) {
        auto at = std::find(icon.Palette.begin(), icon.Palette.end(), Colour);
        if (at == icon.Palette.end())
            at = icon.Palette.insert(icon.Palette.end(), Colour);
        return static_cast<std::size_t>(at - icon.Palette.begin());
    };
    // Where the AND mask lets the screen through, the XOR image must be black, or it tints the
    // screen; so transparency takes a black palette entry.
    std::vector<std::size_t> paletteOf(definitions.size(), 0);
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        // Colours defined but not drawn take no entry, so a file may define more than 16 as long
        // as its pixels use no more.
        if (used[i])
            paletteOf[i] = paletteIndex(definitions[i].Colour);
    }
    // Has to come before the indexes are narrowed below, as each gets only four bits in the image.
    if (icon.Palette.size() > ColourTableEntries)
        reader.Fail(header.Line, "at most 16 colours");

    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            std::size_t definition = definitionOf[y][x];
            icon.Transparent[y][x] = definitions[definition].Transparent;
            icon.Index[y][x] = static_cast<std::uint8_t>(paletteOf[definition]);
        }
    }
    return icon;
}

// Lays out the image in the order an icon requires: header, colour table, colour pixels, then the
// one-bit mask. The size in the header covers the two bitmaps, not the header or the table.
std::vector<std::uint8_t> IconImage(const IndexedIcon& Icon)
{
    const std::size_t xorStride = RowStride(IconSize, BitCount);
    const std::size_t andStride = RowStride(IconSize, 1);
    const std::size_t pixelBytes = (xorStride + andStride) * IconSize;

    BITMAPINFOHEADER header;
    header.biSize = InfoHeaderSize;
    header.biWidth = IconSize;
    header.biHeight = IconSize * 2; // the XOR image and the AND mask stacked
    header.biPlanes = 1;
    header.biBitCount = BitCount;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<std::uint32_t>(pixelBytes);
    header.biClrUsed = 0; // all 16 of a 4-bit image

    ByteWriter out;
    out.Bytes(RecordBytes(header));
    // The table is written at full length, with black in the unused entries, because a reader
    // finds the pixels by counting 16 entries past the header.
    for (std::size_t i = 0; i < ColourTableEntries; ++i) {
        Rgb rgb = i < Icon.Palette.size() ? Icon.Palette[i] : Rgb{};
        // RGBQUAD starts with blue, the reverse of the order in Rgb.
        out.Bytes(RecordBytes(RGBQUAD{rgb.Blue, rgb.Green, rgb.Red, 0}));
    }

    // Both bitmaps run bottom row first; the leftmost pixel sits in the high bits of its byte.
    for (int y = IconSize - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(xorStride, 0);
        for (int x = 0; x < IconSize; ++x) {
            // Two pixels share a byte, the even one in the upper half: index 3 followed by index
            // 10 gives 0x3A.
            int shift = (x % 2 == 0) ? 4 : 0;
            row[static_cast<std::size_t>(x / 2)] |=
                static_cast<std::uint8_t>(Icon.Index[y][x] << shift);
        }
        out.Bytes(row);
    }
    for (int y = IconSize - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(andStride, 0);
        for (int x = 0; x < IconSize; ++x) {
            // A set bit lets the screen through. Pixel 10 lands in byte 1 as 0x80 >> 2, which is
            // 0x20.
            if (Icon.Transparent[y][x])
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.Bytes(row);
    }
    return out.Take();
}

// The directory and the one entry's description, which the .ico file and the icon group
// resource share; each then says where its one image is: a resource id in the group, an offset
// in the file.
constexpr ICONDIR OneIconDirectory{0, IconDirectoryType, 1};

ICONENTRYDESCRIPTION Description(std::size_t ImageSize)
{
    return {IconSize,
            IconSize,
            ColourTableEntries,
            0,
            1,
            BitCount,
            static_cast<std::uint32_t>(ImageSize)};
}

// The resource form of the directory. It names the image by its id, so the image has to be
// embedded under that same id.
std::vector<std::uint8_t> IconGroup(std::size_t ImageSize)
{
    ByteWriter out;
    out.Bytes(RecordBytes(OneIconDirectory));
    out.Bytes(RecordBytes(GRPICONDIRENTRY{Description(ImageSize), IconImageId}));
    return out.Take();
}

std::vector<std::uint8_t> IconFile(std::span<const std::uint8_t> Image)
{
    // One directory and one entry stand ahead of the image, so its offset is the sum of their
    // sizes.
    constexpr std::uint32_t imageOffset = ICONDIR::Size + ICONDIRENTRY::Size;
    ByteWriter out;
    out.Bytes(RecordBytes(OneIconDirectory));
    out.Bytes(RecordBytes(ICONDIRENTRY{Description(Image.size()), imageOffset}));
    out.Bytes(Image);
    return out.Take();
}

} // namespace

// Gives four bytes per pixel, top row first, without going through the icon format. Transparent
// pixels become four zeros and the others get full opacity.
std::vector<std::uint8_t> XpmIconRgba(std::string_view Text, std::string_view FileName)
{
    IndexedIcon icon = ReadXpm(Text, FileName);
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t{IconSize} * IconSize * 4);
    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            // The palette cannot be empty here, since each pixel's definition has put its colour
            // into it.
            const Rgb& rgb = icon.Palette[icon.Index[y][x]];
            bool transparent = icon.Transparent[y][x];
            rgba.push_back(transparent ? 0 : rgb.Red);
            rgba.push_back(transparent ? 0 : rgb.Green);
            rgba.push_back(transparent ? 0 : rgb.Blue);
            rgba.push_back(transparent ? 0 : 0xff);
        }
    }
    return rgba;
}

IconResources CompileXpmIcon(std::string_view Text, std::string_view FileName)
{
    IndexedIcon icon = ReadXpm(Text, FileName);
    IconResources resources;
    // Comes first, as the group records the size of these bytes and the file carries a copy of
    // them.
    resources.Image = IconImage(icon);
    resources.Group = IconGroup(resources.Image.size());
    resources.File = IconFile(resources.Image);
    return resources;
}

} // namespace Formc
