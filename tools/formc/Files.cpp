/*
 * Loads whole input files into memory and puts generated output in place through a temporary file
 * beside the target; the two functions stand on their own and share no state.
 */
#include "Files.hpp"

#include "FormcError.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace Formc {

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& Path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(Path, error))
        return std::nullopt;
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return data;
}

void WriteFileReplacing(const std::filesystem::path& Path, std::span<const std::uint8_t> Data)
{
    std::filesystem::path temporary = Path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Data.data()),
                  static_cast<std::streamsize>(Data.size()));
        // Closing flushes the buffer, so a full disk shows up in the stream state tested next; a
        // failed open or write has left its mark there too.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw FormcError("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    // The target changes only here, after the temporary is complete and closed.
    std::filesystem::rename(temporary, Path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw FormcError("cannot replace " + Path.string() + ": " + error.message());
    }
}

} // namespace Formc
