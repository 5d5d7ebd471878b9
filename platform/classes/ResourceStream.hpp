#pragma once

#include "Streams.hpp"

#include <string_view>

// Reads one resource of the executable; "Resource %s not found", with the name as asked, when
// there is none.
class TResourceStream : public TMemoryStream
{
public:
    TResourceStream(const String& ResName, std::string_view ResType);

    // Resources are read-only: every write stores nothing.
    std::size_t Write(const void* Buffer, std::size_t Count) override;
};
