#pragma once

#include "Streams.hpp"

#include <span>
#include <string_view>

// Reads one resource of the executable in place; "Resource %s not found", with the name as
// asked, when there is none.
class TResourceStream : public TStream
{
public:
    TResourceStream(const String& ResName, std::string_view ResType);

    std::size_t Read(void* Buffer, std::size_t Count) override;
    // Resources are read-only: every write stores nothing.
    std::size_t Write(const void* Buffer, std::size_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;

private:
    std::span<const std::uint8_t> FData;
    std::size_t FPosition = 0;
};
