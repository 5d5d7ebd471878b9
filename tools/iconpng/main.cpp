// graylevel-icon-png: the program's one icon, kept as XPM for the resource table, written as the
// PNG that desktop icon themes take, at build time.
//
//   graylevel-icon-png <icon.xpm> <icon.png>
//
// A fault in the XPM prints "<file>:<line>: expected <what>" and exits with status 1; a bad
// command line exits with status 2.

#include "Files.hpp"
#include "FormcError.hpp"
#include "PngWriter.hpp"
#include "XpmIcon.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

int main(int Argc, char** Argv)
{
    if (Argc != 3) {
        std::cerr << "usage: graylevel-icon-png <icon.xpm> <icon.png>\n";
        return 2;
    }
    try {
        const std::filesystem::path xpmPath = Argv[1];
        std::optional<std::vector<std::uint8_t>> xpm = Formc::ReadFileBytes(xpmPath);
        if (!xpm)
            throw Formc::FormcError(xpmPath.string() + ": expected a readable file");
        std::vector<std::uint8_t> rgba =
            Formc::XpmIconRgba(std::string(xpm->begin(), xpm->end()), xpmPath.string());
        Formc::WriteFileReplacing(Argv[2],
                                  IconPng::EncodeRgbaPng(Formc::IconSize, Formc::IconSize, rgba));
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
