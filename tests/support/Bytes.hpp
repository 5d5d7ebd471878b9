#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

class TStream;

namespace TestSupport {

using Bytes = std::vector<std::uint8_t>;

// The whole file; std::runtime_error naming the file when it cannot be opened.
Bytes ReadFileBytes(const std::filesystem::path& Path);
// Creates or truncates the file; std::runtime_error naming it when it cannot be written.
void WriteFileBytes(const std::filesystem::path& Path, const Bytes& Data);

// Where Text first stands in Data at or after From; std::runtime_error naming Text when it does
// not.
std::size_t FindText(const Bytes& Data, std::string_view Text, std::size_t From = 0);

// Everything the stream holds, from its start; its position is left where it was.
Bytes StreamBytes(TStream& Stream);

} // namespace TestSupport
