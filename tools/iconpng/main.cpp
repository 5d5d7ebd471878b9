// graylevel-icon-png: the program's one icon, kept as XPM for the resource table, written as the
// PNG that desktop icon themes take, at build time; at a larger size, its pixels enlarged.
//
//   graylevel-icon-png <icon.xpm> <icon.png> [<size in pixels>]
//
// A fault in the XPM prints "<file>:<line>: expected <what>" and exits with status 1; a bad
// command line exits with status 2.

#include "Files.hpp"
#include "FormcError.hpp"
#include "IconEnlargement.hpp"
#include "PngWriter.hpp"
#include "XpmIcon.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// A side of up to four digits, or nothing.
std::optional<std::uint32_t> ParseSide(std::string_view Text)
{
    if (Text.empty() || Text.size() > 4 || Text.find_first_not_of("0123456789") != Text.npos)
        return std::nullopt;
    std::uint32_t side = 0;
    for (const char digit : Text)
        side = side * 10 + static_cast<std::uint32_t>(digit - '0');
    return side;
}

constexpr auto StoredSide = static_cast<std::uint32_t>(Formc::IconSize);

} // namespace

int main(int Argc, char** Argv)
{
    std::optional<std::uint32_t> side = StoredSide;
    if (Argc == 4)
        side = ParseSide(Argv[3]);
    if ((Argc != 3 && Argc != 4) || !side) {
        std::cerr << "usage: graylevel-icon-png <icon.xpm> <icon.png> [<size in pixels>]\n";
        return 2;
    }
    try {
        const std::filesystem::path xpmPath = Argv[1];
        std::optional<std::vector<std::uint8_t>> xpm = Formc::ReadFileBytes(xpmPath);
        if (!xpm)
            throw Formc::FormcError(xpmPath.string() + ": expected a readable file");
        std::vector<std::uint8_t> rgba =
            Formc::XpmIconRgba(std::string(xpm->begin(), xpm->end()), xpmPath.string());
        if (*side != StoredSide)
            rgba = IconPng::EnlargeSquareRgba(StoredSide, rgba, *side);
        Formc::WriteFileReplacing(Argv[2], IconPng::EncodeRgbaPng(*side, *side, rgba));
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
