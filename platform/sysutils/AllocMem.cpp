#include "SysUtils.hpp"

// Alone in its file so that a test binary can link its own AllocMem in this one's place (see
// tests/support/AllocMemWithFailures.cpp); the program links this one and carries no test hook.
TZeroedBytes AllocMem(std::size_t Size)
{
    return TZeroedBytes(new BYTE[Size]());
}
