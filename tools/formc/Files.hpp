#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace Formc {

// nullopt when the path is not a readable regular file.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& Path);

// Writes beside the target and renames, so that a failed run never leaves a half-written output
// whose time stamp tells the build it is up to date. Throws FormcError.
void WriteFileReplacing(const std::filesystem::path& Path, std::span<const std::uint8_t> Data);

} // namespace Formc
