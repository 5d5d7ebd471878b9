#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The operating system's files under TFileStream: POSIX descriptors on Linux, Win32 handles on
// Windows. Only standard types cross here, so the system's headers and the layer's own Win32-style
// names never meet in one file; a handle travels as a plain integer.
namespace NativeFile {

using THandle = std::intptr_t;

enum class TOrigin
{
    Beginning,
    Current,
    End
};

// Read and write access, created when absent and truncated when present, held by nobody else
// while open, the name passed to the system unchanged. nullopt when the system refuses, in which
// case an existing file keeps its content.
std::optional<THandle> CreateExclusive(const std::string& FileName);
void Close(THandle Handle) noexcept;
// Files the layer's streams created and have not yet closed, on every system: the measure of a
// file left open. Counted where TFileStream opens and closes, not by each system.
std::size_t OpenCount() noexcept;

// The bytes actually moved; fewer than asked only at the end of the file or on failure.
std::size_t Read(THandle Handle, void* Buffer, std::size_t Count);
std::size_t Write(THandle Handle, const void* Buffer, std::size_t Count);
// The new position from the beginning, or -1.
std::int64_t Seek(THandle Handle, std::int64_t Offset, TOrigin Origin);

} // namespace NativeFile
