/*
 * Compiles text forms and XPM icons and compares the output byte for byte with streams assembled
 * by builders, then checks the same results through the resource lookup and through the
 * command-line tool. Hand-written inputs cover value encodings, icon layout and error messages,
 * while the real form and icon come from the source tree. Expected bytes are built independently
 * of the compilers, except where the generated table and the tool's form are compared with an
 * in-process compile. The tool tests run a child process through the shell and judge it by exit
 * status, error text and output file.
 */
#include "FormcError.hpp"
#include "Resources.hpp"
#include "TextFormCompiler.hpp"
#include "XpmIcon.hpp"

#include "support/Bytes.hpp"
#include "support/ProcessState.hpp"
#include "support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestSupport::Bytes;
using TestSupport::ReadFileBytes;

const fs::path SourceDir = GRAYLEVEL_SOURCE_DIR;
const fs::path ResourcesDir = SourceDir / "resources";
const fs::path Unit1 = SourceDir / "src" / "Unit1.dfm";
const fs::path MainIcon = ResourcesDir / "mainicon.xpm";

std::string ReadText(const fs::path& Path)
{
    Bytes bytes = ReadFileBytes(Path);
    return std::string(bytes.begin(), bytes.end());
}

// Builders for expected streams. The value-type bytes stay literal at the call sites, so a test
// row shows which encoding it expects.
Bytes Cat(std::initializer_list<Bytes> Parts)
{
    Bytes all;
    for (const Bytes& part : Parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
Bytes Raw(std::string_view Text)
{
    return Bytes(Text.begin(), Text.end());
}
// The length goes into one byte, so the text may hold at most 255 characters; 256 would wrap to a
// length of 0. The longer string below is therefore built with Le32 at its call site.
Bytes Short(std::string_view Text)
{
    return Cat({{static_cast<std::uint8_t>(Text.size())}, Raw(Text)});
}
// Lowest byte first, whatever the host's byte order: 30066 is 0x7572 and gives 72 75 00 00.
Bytes Le32(std::uint32_t Value)
{
    return {static_cast<std::uint8_t>(Value), static_cast<std::uint8_t>(Value >> 8),
            static_cast<std::uint8_t>(Value >> 16), static_cast<std::uint8_t>(Value >> 24)};
}
Bytes Prop(std::string_view Name, const Bytes& Value)
{
    return Cat({Short(Name), Value});
}
// The value must lie in -128 to 127; a negative one becomes its two's complement byte, so -11
// gives 0xF5.
Bytes Int8(int Value)
{
    return {0x02, static_cast<std::uint8_t>(Value)};
}
Bytes Int16(int Value)
{
    return {0x03, static_cast<std::uint8_t>(Value), static_cast<std::uint8_t>(Value >> 8)};
}
Bytes Str(std::string_view Text)
{
    return Cat({{0x06}, Short(Text)});
}
Bytes Ident(std::string_view Text)
{
    return Cat({{0x07}, Short(Text)});
}

// Walks from the last byte down, shifting what it has so far, so bytes E8 02 read with Size 2 give
// 0x02E8. The at() call throws past the end, which fails the test instead of reading stray memory.
std::uint32_t ReadLe(const Bytes& Data, std::size_t Offset, int Size)
{
    std::uint32_t value = 0;
    for (int i = Size - 1; i >= 0; --i)
        value = (value << 8) | Data.at(Offset + static_cast<std::size_t>(i));
    return value;
}

// Returns a marker text when nothing was thrown, so a case that wrongly succeeds shows up as an
// ordinary string mismatch. Other exception types pass through and fail the test.
std::string ErrorOf(auto&& Compile)
{
    try {
        Compile();
    } catch (const Formc::FormcError& error) {
        return error.what();
    }
    return "(no error)";
}

// --- The real form ---

TEST(FormCompiler, Unit1CompilesToTheExpectedStream)
{
    Formc::CompiledForm form = Formc::CompileTextForm(ReadText(Unit1), "Unit1.dfm", ResourcesDir);
    const Bytes& stream = form.Stream;

    const Bytes start = {'T', 'P', 'F', '0', 6, 'T', 'F', 'o', 'r', 'm', '1', 5, 'F',
                         'o', 'r', 'm', '1', 4, 'L', 'e', 'f', 't', 3,   192, 0};
    ASSERT_GE(stream.size(), start.size());
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(start.size())),
              start);

    // The form is still open when its children begin: one zero ends its properties, the images and
    // the button follow, and the last zero in the tail ends its child list. Left at 192 needs two
    // bytes, while Top at 114 fits in one.
    const Bytes head = Cat({
        Raw("TPF0"),
        Short("TForm1"),
        Short("Form1"),
        Prop("Left", Int16(192)),
        Prop("Top", Int8(114)),
        Prop("Width", Int16(783)),
        Prop("Height", Int16(540)),
        Prop("Caption", Str("Form1")),
        Prop("Color", Ident("clBtnFace")),
        Prop("Font.Charset", Ident("DEFAULT_CHARSET")),
        Prop("Font.Color", Ident("clWindowText")),
        Prop("Font.Height", Int8(-11)),
        Prop("Font.Name", Str("MS Sans Serif")),
        Prop("Font.Style", {0x0B, 0x00}),
        Prop("OldCreateOrder", {0x08}),
        Prop("PixelsPerInch", Int8(96)),
        Prop("TextHeight", Int8(13)),
        {0x00}, // end of Form1's properties
        Short("TImage"),
        Short("Image_temp"),
        Prop("Left", Int8(8)),
        Prop("Top", Int8(8)),
        Prop("Width", Int8(100)),
        Prop("Height", Int8(100)),
        {0x00, 0x00}, // Image_temp: end of properties, end of children
        Short("TImage"),
        Short("Image1"),
        Prop("Left", Int8(8)),
        Prop("Top", Int16(168)),
        Prop("Width", Int8(100)),
        Prop("Height", Int8(100)),
        Short("Picture.Data"),
        {0x0A},
        Le32(30066),
    });
    const Bytes flower = ReadFileBytes(ResourcesDir / "flower-100x100.bmp");
    ASSERT_EQ(flower.size(), 30054u);
    // The length written at the end of head covers this whole block: 1 length byte, 7 letters, 4
    // size bytes and 30054 file bytes make 30066.
    const Bytes picture = Cat({{7}, Raw("TBitmap"), Le32(30054), flower});
    const Bytes tail = Cat({
        {0x00, 0x00}, // Image1
        Short("TButton"),
        Short("Button1"),
        Prop("Left", Int16(272)),
        Prop("Top", Int16(184)),
        Prop("Width", Int8(75)),
        Prop("Height", Int8(25)),
        Prop("Caption", Str("Button1")),
        Prop("TabOrder", Int8(0)),
        Prop("OnClick", Ident("Button1Click")),
        {0x00, 0x00}, // Button1
        {0x00},       // end of Form1's children
    });

    ASSERT_EQ(stream.size(), head.size() + picture.size() + tail.size());
    auto at = stream.begin();
    EXPECT_EQ(Bytes(at, at + static_cast<std::ptrdiff_t>(head.size())), head);
    at += static_cast<std::ptrdiff_t>(head.size());
    EXPECT_EQ(picture.size(), 30066u);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), at)) << "Picture.Data payload differs";
    at += static_cast<std::ptrdiff_t>(picture.size());
    EXPECT_EQ(Bytes(at, stream.end()), tail);

    ASSERT_EQ(form.ReferencedFiles.size(), 1u);
    EXPECT_EQ(form.ReferencedFiles[0].filename(), "flower-100x100.bmp");
}

// --- Value encodings, one property each ---

struct ValueCase
{
    std::string Text;
    Bytes Encoded;
};

// The rows sit on both sides of the limits: 127 fits one byte and 128 needs two, 32767 fits two
// and 32768 needs four. Strings switch likewise, with 255 characters under a one-byte length and
// 256 moving to type 0x0C with a four-byte length.
TEST(FormCompiler, EncodesEachValueInItsSmallestForm)
{
    const std::string longString(256, 'x');
    const std::string fullShortString(255, 'x');
    const std::vector<ValueCase> cases = {
        {"0", {0x02, 0x00}},
        {"127", {0x02, 0x7F}},
        {"-128", {0x02, 0x80}},
        {"+5", {0x02, 0x05}},
        {"128", {0x03, 0x80, 0x00}},
        {"-129", {0x03, 0x7F, 0xFF}},
        {"32767", {0x03, 0xFF, 0x7F}},
        {"32768", {0x04, 0x00, 0x80, 0x00, 0x00}},
        {"-2147483648", {0x04, 0x00, 0x00, 0x00, 0x80}},
        {"2147483647", {0x04, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"'it''s'", {0x06, 4, 'i', 't', '\'', 's'}},
        {"''", {0x06, 0}},
        {"'" + fullShortString + "'", Cat({{0x06, 255}, Raw(fullShortString)})},
        {"'" + longString + "'", Cat({{0x0C}, Le32(256), Raw(longString)})},
        {"True", {0x09}},
        {"false", {0x08}},
        {"clRed", Ident("clRed")},
        {"[]", {0x0B, 0x00}},
        {"[fsBold, fsItalic]", Cat({{0x0B}, Short("fsBold"), Short("fsItalic"), {0x00}})},
        {"{}", Cat({{0x0A}, Le32(0)})},
        {"{\n    0aFF\n    10}", Cat({{0x0A}, Le32(3), {0x0A, 0xFF, 0x10}})},
    };
    for (const ValueCase& row : cases) {
        SCOPED_TRACE(row.Text.substr(0, 40));
        // The property stands alone in a childless object, so the two zeros after its value end
        // the properties and the children, and the rest of the stream is the same for each row.
        std::string text = "object A: TA\n  P = " + row.Text + "\nend\n";
        Bytes expected =
            Cat({Raw("TPF0"), Short("TA"), Short("A"), Short("P"), row.Encoded, {0x00, 0x00}});
        EXPECT_EQ(Formc::CompileTextForm(text, "value.dfm", ResourcesDir).Stream, expected);
    }
}

// --- Faults in the text form ---

struct BadForm
{
    std::string Text;
    std::string Message;
};

TEST(FormCompiler, ReportsWhereAndWhatWasExpected)
{
    const std::string head = "object A: TA\n";
    const std::vector<BadForm> cases = {
        {head + "  Left = 1\n", "bad.dfm:2: expected end"},
        {head + "  object B: TB\n    Left = 1\n  end\n  Top = 2\nend\n", "bad.dfm:5: expected end"},
        {"object A TA\nend\n", "bad.dfm:1: expected ':'"},
        {"objekt A: TA\nend\n", "bad.dfm:1: expected object"},
        {head + "end\nend\n", "bad.dfm:3: expected end of file"},
        {head + "  Left 1\nend\n", "bad.dfm:2: expected '='"},
        {head + "  Left = (1)\nend\n", "bad.dfm:2: expected value"},
        {head + "  Left = 1.5\nend\n", "bad.dfm:2: expected integer"},
        {head + "  Left = 2147483648\nend\n",
         "bad.dfm:2: expected integer between -2147483648 and 2147483647"},
        {head + "  Caption = 'Form1\nend\n", "bad.dfm:2: expected closing quote"},
        {head + "  " + std::string(256, 'P') + " = 1\nend\n",
         "bad.dfm:2: expected name of at most 255 characters"},
        {head + "  Font.Style = [fsBold fsItalic]\nend\n", "bad.dfm:2: expected ',' or ']'"},
        {head + "  Data = {0A1}\nend\n", "bad.dfm:2: expected even number of hex digits"},
        {head + "  Data = {0A1G}\nend\n", "bad.dfm:2: expected hex digit or '}'"},
        {head + "  Data = {\n    @bitmap}\nend\n",
         "bad.dfm:3: expected quoted file name after @bitmap"},
        {head + "  Data = {\n    @bitmap 'missing.bmp'}\nend\n",
         "bad.dfm:3: expected readable file 'missing.bmp'"},
        {head + "  Data = {\n    @bitmap 'NOTICE.md'}\nend\n",
         "bad.dfm:3: expected BMP file 'NOTICE.md'"},
        {head + "  Data = {\n    @picture 'flower-100x100.bmp'}\nend\n",
         "bad.dfm:3: expected @bitmap"},
        {head + "  Data = {\n    @bitmap 'flower-100x100.bmp'\nend\n", "bad.dfm:4: expected '}'"},
    };
    for (const BadForm& row : cases) {
        SCOPED_TRACE(row.Text.substr(0, 60));
        EXPECT_EQ(ErrorOf([&] { Formc::CompileTextForm(row.Text, "bad.dfm", ResourcesDir); }),
                  row.Message);
    }
}

// --- The icon ---

TEST(IconCompiler, MainIconIsOne32x32ImageOf16Colours)
{
    Formc::IconResources icon = Formc::CompileXpmIcon(ReadText(MainIcon), "mainicon.xpm");

    // Header, 16-entry colour table, 4-bit XOR rows of 16 bytes, 1-bit AND rows of 4 bytes.
    ASSERT_EQ(icon.Image.size(), 40u + 16 * 4 + 32 * 16 + 32 * 4);
    EXPECT_EQ(ReadLe(icon.Image, 0, 4), 40u);   // biSize
    EXPECT_EQ(ReadLe(icon.Image, 4, 4), 32u);   // biWidth
    // Twice the picture's height, because the XOR rows and the AND mask are counted as stacked.
    EXPECT_EQ(ReadLe(icon.Image, 8, 4), 64u);   // biHeight
    EXPECT_EQ(ReadLe(icon.Image, 12, 2), 1u);   // biPlanes
    EXPECT_EQ(ReadLe(icon.Image, 14, 2), 4u);   // biBitCount
    EXPECT_EQ(ReadLe(icon.Image, 16, 4), 0u);   // biCompression
    // 512 bytes of XOR rows plus 128 of mask; header and colour table are left out.
    EXPECT_EQ(ReadLe(icon.Image, 20, 4), 640u); // biSizeImage

    const Bytes group = {0,  0,  1,  0, 1, 0,                         // reserved, type, count
                         32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 0x02, 0, 0, // 744 bytes in res
                         1,  0};                                      // id 1
    EXPECT_EQ(icon.Group, group);
}

// An image without symmetry and with transparency, so that flipped rows, swapped nibbles, a
// reversed palette or a misplaced mask bit each show.
TEST(IconCompiler, LaysOutPaletteRowsAndMaskAsWindowsReadsThem)
{
    // Colour numbers follow the colour lines: '.' is 0, r is 1, g is 2 and b is 3. The transparent
    // x takes the appended black, number 4. The marks sit at both ends of the top row and at the
    // start of the bottom row, so a horizontal or vertical flip moves them.
    std::vector<std::string> rows(32, std::string(32, '.'));
    rows[0][0] = 'r';
    rows[0][1] = 'x';
    rows[0][31] = 'g';
    rows[31][0] = 'b';
    std::string xpm = "/* XPM */\nstatic const char* icon[] = {\n\"32 32 5 1\",\n"
                      "\". c #808080\",\n\"r c #FF0000\",\n\"g c #00FF00\",\n"
                      "\"b c #0000FF\",\n\"x c None\",\n";
    for (const std::string& row : rows)
        xpm += "\"" + row + "\",\n";
    xpm += "};\n";

    Bytes image = Formc::CompileXpmIcon(xpm, "synthetic.xpm").Image;
    ASSERT_EQ(image.size(), 744u);

    // Palette in the order of the colour lines, blue-green-red-reserved; black appended for
    // the transparent pixel, the rest zero.
    const std::size_t table = 40;
    const Bytes expectedTable = Cat({{0x80, 0x80, 0x80, 0},
                                     {0, 0, 0xFF, 0},
                                     {0, 0xFF, 0, 0},
                                     {0xFF, 0, 0, 0},
                                     {0, 0, 0, 0},
                                     Bytes(11 * 4, 0)});
    EXPECT_EQ(Bytes(image.begin() + table, image.begin() + table + 64), expectedTable);

    // Bottom row first: the file's first XOR row is the picture's last.
    const std::size_t xorBits = table + 64;
    // Picture row 0 is stored last of the 32 rows, at 104 + 31 * 16 = 600. Within a byte the left
    // pixel takes the high four bits, so red 1 and black 4 give 0x14.
    const std::size_t topRow = xorBits + 31 * 16;
    EXPECT_EQ(image[xorBits + 0], 0x30); // (0,31) blue, (1,31) gray
    EXPECT_EQ(image[topRow + 0], 0x14);  // (0,0) red, (1,0) transparent -> black
    EXPECT_EQ(image[topRow + 15], 0x02); // (30,0) gray, (31,0) green
    EXPECT_EQ(image[topRow + 1], 0x00);

    // Mask rows take 4 bytes, one bit per pixel with the leftmost in the highest bit. Pixel (1,0)
    // is therefore 0x40 in the first byte of the last row; the 31 rows before it stay zero because
    // nothing else is transparent.
    const std::size_t andBits = xorBits + 512;
    EXPECT_EQ(Bytes(image.begin() + andBits + 31 * 4, image.end()), Bytes({0x40, 0, 0, 0}));
    EXPECT_TRUE(std::all_of(image.begin() + andBits, image.begin() + andBits + 31 * 4,
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(IconCompiler, ReportsWhereAndWhatWasExpected)
{
    // Lines: 1 comment, 2 declaration, 3 header, 4.. colours, then the rows.
    auto xpm = [](std::string Header, std::vector<std::string> Colours,
                  std::vector<std::string> Rows) {
        std::string text = "/* XPM */\nstatic const char* icon[] = {\n\"" + Header + "\",\n";
        for (const std::string& colour : Colours)
            text += "\"" + colour + "\",\n";
        for (const std::string& row : Rows)
            text += "\"" + row + "\",\n";
        return text + "};\n";
    };
    const std::vector<std::string> plain(32, std::string(32, '.'));
    std::vector<std::string> shortRow = plain;
    shortRow[1].pop_back();
    std::vector<std::string> undefined = plain;
    undefined[2][5] = 'z';
    std::vector<std::string> manyColours;
    std::vector<std::string> rainbow(32, std::string(32, 'a'));
    // Gives 17 distinct colours under the keys a to q, running from #000000 to #000016 because the
    // decimal counter forms the last two digits. The first pixel row uses each key, so the count
    // exceeds 16 in use as well as in declaration.
    for (int i = 0; i < 17; ++i) {
        char key = static_cast<char>('a' + i);
        manyColours.push_back(std::string(1, key) + " c #0000" + (i < 10 ? "0" : "") +
                              std::to_string(i));
        rainbow[0][static_cast<std::size_t>(i)] = key;
    }

    const std::vector<BadForm> cases = {
        {xpm("32 32 1", {". c #000000"}, plain),
         "t.xpm:3: expected width, height, colour count and characters per pixel"},
        {xpm("16 16 1 1", {". c #000000"}, plain), "t.xpm:3: expected 32 x 32 pixels"},
        {xpm("32 32 1 1", {". c red"}, plain), "t.xpm:4: expected colour 'c #RRGGBB' or 'c None'"},
        {xpm("32 32 1 1", {". c #000000"}, shortRow), "t.xpm:6: expected 32 pixels of 1 character"},
        {xpm("32 32 1 1", {". c #000000"}, undefined),
         "t.xpm:7: expected pixel keys defined in the colour lines"},
        {xpm("32 32 17 1", manyColours, rainbow), "t.xpm:3: expected at most 16 colours"},
        {xpm("32 32 2 1", {". c #000000"}, plain),
         "t.xpm:37: expected colour lines followed by 32 pixel rows"},
        {"static const char* icon[] = {\n\"32 32 1 1\n};\n", "t.xpm:2: expected closing quote"},
    };
    for (const BadForm& row : cases) {
        SCOPED_TRACE(row.Message);
        EXPECT_EQ(ErrorOf([&] { Formc::CompileXpmIcon(row.Text, "t.xpm"); }), row.Message);
    }
}

// --- Run-time lookup ---

TEST(Resources, FindsByTypeAndNameWithoutRegardToAsciiCase)
{
    // Static storage keeps the bytes in place while the lookup hands out views of them. The arrays
    // are distinct objects, so comparing addresses further down proves which entry was found and
    // that its bytes were not copied.
    static const std::uint8_t form[] = {'T', 'P', 'F', '0'};
    static const std::uint8_t icon[] = {1};
    static const std::uint8_t group[] = {2};
    static const std::uint8_t accented[] = {3};
    static const TResourceEntry table[] = {
        {RT_RCDATA, "TFORM1", form},
        {RT_ICON, "#1", icon},
        {RT_GROUP_ICON, "MAINICON", group},
        {RT_RCDATA, "\xC3\x89T\xC3\x89", accented}, // "ÉTÉ" in UTF-8
    };
    const TestSupport::ScopedResources installed(table);

    struct Lookup
    {
        std::string_view Type;
        std::string_view Name;
        const std::uint8_t* Expected;
    };
    // TFORM and TFORM12 differ from the stored name by one character at the end, so a prefix
    // comparison in either direction would be caught. The capital and small accented letters
    // differ in their second byte, 0x89 against 0xA9, and stay different.
    const Lookup cases[] = {
        {"RCDATA", "TFORM1", form},
        {"rcdata", "TForm1", form},
        {RT_ICON, "#1", icon},
        {"Group_Icon", "mainicon", group},
        {RT_RCDATA, "\xC3\x89t\xC3\x89", accented},
        {RT_RCDATA, "\xC3\xA9T\xC3\xA9", nullptr}, // only ASCII letters fold
        {RT_ICON, "TFORM1", nullptr},
        {RT_RCDATA, "TFORM", nullptr},
        {RT_RCDATA, "TFORM12", nullptr},
        {RT_RCDATA, "", nullptr},
        {"", "TFORM1", nullptr},
    };
    for (const Lookup& row : cases) {
        SCOPED_TRACE(std::string(row.Type) + "/" + std::string(row.Name));
        auto found = FindResourceData(row.Type, row.Name);
        ASSERT_EQ(found.has_value(), row.Expected != nullptr);
        if (found) {
            EXPECT_EQ(found->data(), row.Expected);
        }
    }

    const TestSupport::ScopedResources none({});
    EXPECT_FALSE(FindResourceData(RT_RCDATA, "TFORM1").has_value());
}

// Both sources are compiled again here and compared with the bytes built into the program, so a
// table generated from other sources or by other rules fails. The total of three entries also
// rules out additional resources.
TEST(Resources, GeneratedTableHoldsTheCompiledFormAndIcon)
{
    const TestSupport::ScopedResources program(ProgramResources());
    Formc::CompiledForm form = Formc::CompileTextForm(ReadText(Unit1), "Unit1.dfm", ResourcesDir);
    Formc::IconResources icon = Formc::CompileXpmIcon(ReadText(MainIcon), "mainicon.xpm");

    // A missing entry turns into empty bytes, which then differ from the compiled ones and fail
    // the comparison instead of dereferencing an empty optional.
    auto asBytes = [](std::optional<std::span<const std::uint8_t>> Data) {
        return Data ? Bytes(Data->begin(), Data->end()) : Bytes{};
    };
    EXPECT_EQ(ProgramResources().size(), 3u);
    EXPECT_EQ(asBytes(FindResourceData(RT_RCDATA, "TForm1")), form.Stream);
    EXPECT_EQ(asBytes(FindResourceData(RT_ICON, "#1")), icon.Image);
    EXPECT_EQ(asBytes(FindResourceData(RT_GROUP_ICON, "MAINICON")), icon.Group);
}

// --- The command line ---

std::string Quoted(const fs::path& Path)
{
    // Appending rather than "'" + Path sidesteps a false -Wrestrict of g++ 12 at -O3.
    std::string quoted = "'";
    quoted += Path.string();
    quoted += '\'';
    return quoted;
}

// Returns the exit status, or -1 when no normal exit was recorded. Arguments is inserted as it
// stands, so callers quote the paths in it. The shell's 2> empties Errors at the start of a run,
// so the file holds the output of the latest one.
int RunTool(const std::string& Arguments, const fs::path& Errors)
{
    // A cross build's tool runs through the emulator its tests run under; the shell would not
    // start it otherwise.
    const std::string_view emulator = GRAYLEVEL_FORMC_EMULATOR;
    std::string command = emulator.empty() ? std::string() : Quoted(emulator) + " ";
    command += Quoted(GRAYLEVEL_FORMC_PATH) + " " + Arguments + " 2>" + Quoted(Errors);
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A good form gives status 0 and the same bytes as the in-process compiler. A faulty one gives
// status 1, one line of error text and no output file, so a build cannot pick up a partial result.
TEST(FormCompilerTool, WritesTheBinaryStreamOrReportsTheFault)
{
    const TestSupport::PlainTempDirectory scratch("formc-");
    const fs::path errors = scratch.Path() / "errors.txt";
    const fs::path binary = scratch.Path() / "Unit1.bin";

    ASSERT_EQ(RunTool("--resources " + Quoted(ResourcesDir) + " --form TFORM1=" + Quoted(Unit1) +
                          " --binary-out " + Quoted(binary),
                      errors),
              0)
        << ReadText(errors);
    EXPECT_EQ(ReadFileBytes(binary),
              Formc::CompileTextForm(ReadText(Unit1), "Unit1.dfm", ResourcesDir).Stream);

    const fs::path bad = scratch.Path() / "bad.dfm";
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the tool opens the file.
    std::ofstream(bad) << "object Form1: TForm1\n  Left = 192\n";
    const fs::path untouched = scratch.Path() / "bad.bin";
    EXPECT_EQ(RunTool("--resources " + Quoted(ResourcesDir) + " --form TFORM1=" + Quoted(bad) +
                          " --binary-out " + Quoted(untouched),
                      errors),
              1);
    EXPECT_EQ(ReadText(errors), bad.string() + ":2: expected end\n");
    EXPECT_FALSE(fs::exists(untouched));
}

// The fuzz scripts take the picture payload of the source photograph from the tool, so that its
// layout is written in one place.
TEST(FormCompilerTool, WritesThePicturePayloadOrReportsTheFault)
{
    const TestSupport::PlainTempDirectory scratch("formc-");
    const fs::path errors = scratch.Path() / "errors.txt";
    const fs::path payload = scratch.Path() / "flower.payload";
    const fs::path flowerFile = ResourcesDir / "flower-100x100.bmp";

    ASSERT_EQ(
        RunTool("--picture " + Quoted(flowerFile) + " --binary-out " + Quoted(payload), errors), 0)
        << ReadText(errors);
    const Bytes flower = ReadFileBytes(flowerFile);
    // The same layout as Picture.Data in the stored form, without the four-byte length that
    // precedes it there.
    EXPECT_EQ(ReadFileBytes(payload), Cat({{7}, Raw("TBitmap"), Le32(30054), flower}));

    const fs::path untouched = scratch.Path() / "bad.payload";
    EXPECT_EQ(RunTool("--picture " + Quoted(Unit1) + " --binary-out " + Quoted(untouched), errors),
              1);
    EXPECT_EQ(ReadText(errors), Unit1.string() + ": expected a BMP file\n");
    EXPECT_FALSE(fs::exists(untouched));

    // A clash of options is told apart from bad input by status 2, and the message starts with the
    // tool's name because no file is at fault.
    EXPECT_EQ(RunTool("--picture " + Quoted(flowerFile) + " --resources " + Quoted(ResourcesDir) +
                          " --binary-out " + Quoted(untouched),
                      errors),
              2);
    EXPECT_EQ(ReadText(errors), "graylevel-formc: expected --picture <file.bmp> with --binary-out "
                                "<file> alone\n");
    EXPECT_FALSE(fs::exists(untouched));
}

} // namespace
