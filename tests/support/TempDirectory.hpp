#pragma once

#include <filesystem>
#include <string_view>

namespace TestSupport {

// A fresh folder under the system's temporary folder, gone with everything in it when the object
// goes, however the test ends.
class PlainTempDirectory
{
public:
    explicit PlainTempDirectory(std::string_view Prefix = "graylevel-test-");
    PlainTempDirectory(const PlainTempDirectory&) = delete;
    PlainTempDirectory& operator=(const PlainTempDirectory&) = delete;
    ~PlainTempDirectory();

    const std::filesystem::path& Path() const noexcept { return FPath; }

private:
    std::filesystem::path FPath;
};

// A fresh folder that is the current directory for this object's lifetime; the previous current
// directory comes back and the folder goes away with everything in it.
class TempDirectory
{
public:
    explicit TempDirectory(std::string_view Prefix = "graylevel-test-");
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory();

    const std::filesystem::path& Path() const noexcept { return FFolder.Path(); }

private:
    std::filesystem::path FPrevious;
    PlainTempDirectory FFolder;
};

} // namespace TestSupport
