#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace TestSupport {

// A fresh directory that is the current directory for this object's lifetime; the previous
// current directory comes back and the directory goes away with everything in it.
class TempDirectory
{
public:
    TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory();

    const std::filesystem::path& Path() const noexcept { return FPath; }

private:
    std::filesystem::path FPrevious;
    std::filesystem::path FPath;
};

// Descriptors open in this process: equal before and after an operation when it closed what it
// opened.
int OpenDescriptorCount();

// Root ignores file modes, so a test about refused access proves nothing as root. Such a test
// calls this when IsPrivileged(): it runs the current test again in a copy of this binary under
// an unprivileged user (uid and gid 65534, no groups), and succeeds only if that run passed it.
bool IsPrivileged();
testing::AssertionResult RunCurrentTestUnprivileged();

} // namespace TestSupport
