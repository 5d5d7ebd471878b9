#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace Formc {

struct CompiledForm
{
    // "TPF0" followed by the root object, as the form reader takes it.
    std::vector<std::uint8_t> Stream;
    // Files pulled in by @bitmap references, so that the build can depend on them.
    std::vector<std::filesystem::path> ReferencedFiles;
};

// Compiles a form's text description ("object Form1: TForm1 ... end") into the binary form stream.
// Inside a binary value's braces, `@bitmap 'name.bmp'` stands for the picture payload of that file,
// looked up in ResourcesDir, so that the picture has one source of truth in the repository.
// Throws FormcError "<FileName>:<line>: expected <what>" at the first fault.
CompiledForm CompileTextForm(std::string_view Text, std::string_view FileName,
                             const std::filesystem::path& ResourcesDir);

enum class PictureFileFault
{
    None,
    NotBmp,
    TooLarge
};

// Whether a file can be stored as a picture: a BMP file (it starts with "BM") small enough for
// the payload's 32-bit size.
PictureFileFault CheckPictureFile(std::span<const std::uint8_t> File);

// A picture property's binary value for a file that passed CheckPictureFile: the class name,
// the size, the file.
std::vector<std::uint8_t> PicturePayload(std::span<const std::uint8_t> File);

} // namespace Formc
