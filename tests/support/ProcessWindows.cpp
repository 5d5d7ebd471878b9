// The Windows side of Process.hpp. The tests run under Wine, which scripts/wine.sh starts as an
// unprivileged user when it is itself run as root, so a file's read-only attribute holds there
// as it does on Windows.

#include "Process.hpp"

#include "NativeFile.hpp"

namespace TestSupport {

// Windows counts a process's handles (GetProcessHandleCount), but Wine does not; the layer's
// own count of the files it holds open is what these tests are about, and it works on both.
int OpenDescriptorCount()
{
    return static_cast<int>(NativeFile::OpenCount());
}

bool IsPrivileged()
{
    return false;
}

testing::AssertionResult RunCurrentTestUnprivileged()
{
    return testing::AssertionFailure() << "on Windows every test already runs unprivileged";
}

} // namespace TestSupport
