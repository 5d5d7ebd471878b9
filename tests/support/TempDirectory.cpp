#include "TempDirectory.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace TestSupport {

PlainTempDirectory::PlainTempDirectory(std::string_view Prefix)
{
#ifdef _WIN32
    // The C runtime on Windows has no mkdtemp; creating a directory fails when it exists.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
        fs::path candidate = fs::temp_directory_path() / Prefix;
        candidate += std::to_string(random());
        if (fs::create_directory(candidate))
            FPath = candidate;
    }
    if (FPath.empty())
        throw std::runtime_error("no fresh directory under " + fs::temp_directory_path().string());
#else
    std::string pattern = (fs::temp_directory_path() / Prefix).string();
    pattern += "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    FPath = pattern;
#endif
}

PlainTempDirectory::~PlainTempDirectory()
{
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
}

// Members go after the destructor's body, so the process has left the folder before it is removed.
TempDirectory::TempDirectory(std::string_view Prefix)
    : FPrevious(fs::current_path()), FFolder(Prefix)
{
    fs::current_path(FFolder.Path());
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    fs::current_path(FPrevious, ignored);
}

} // namespace TestSupport
