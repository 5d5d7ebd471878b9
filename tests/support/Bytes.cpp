/*
 * Copies whole files and streams into byte vectors, writes vectors to disk and finds text inside
 * them. The functions share no state, so they can be called in any order.
 */
#include "Bytes.hpp"

#include "Streams.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace TestSupport {

Bytes ReadFileBytes(const std::filesystem::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + Path.string());
    // An empty file gives an empty vector, not an error.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& Path, const Bytes& Data)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data.data()),
              static_cast<std::streamsize>(Data.size()));
    // A failed open makes the write fail too, so this one test covers both.
    if (!out)
        throw std::runtime_error("cannot write " + Path.string());
}

std::size_t FindText(const Bytes& Data, std::string_view Text, std::size_t From)
{
    // From must not exceed Data.size(). The result counts from the start of Data: "BM" sought from
    // 2 in "BMxBM" gives 3.
    const auto at = std::search(Data.begin() + static_cast<std::ptrdiff_t>(From), Data.end(),
                                Text.begin(), Text.end());
    if (at == Data.end())
        throw std::runtime_error("not found: " + std::string(Text));
    return static_cast<std::size_t>(at - Data.begin());
}

Bytes StreamBytes(TStream& Stream)
{
    const std::int64_t position = Stream.Position();
    Bytes bytes(static_cast<std::size_t>(Stream.Size()));
    // Size() covers the whole stream, so reading from a later position would ask for more bytes
    // than remain.
    Stream.Seek(0, TSeekOrigin::soBeginning);
    Stream.ReadBuffer(bytes.data(), bytes.size());
    Stream.Seek(position, TSeekOrigin::soBeginning);
    return bytes;
}

} // namespace TestSupport
