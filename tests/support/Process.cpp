#include "Process.hpp"

#include "BmpBytes.hpp"
#include "TempDirectory.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace TestSupport {

namespace {

constexpr uid_t UnprivilegedId = 65534;

fs::path FindOnPath(const std::string& Program)
{
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        const fs::path candidate = fs::path(directories.substr(start, end - start)) / Program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// The child keeps the environment, minus anything that could make gtest run a different set
// of tests, with its temporary directory pointed at a place the unprivileged user owns and the
// photograph at a copy it can read.
std::vector<std::string> ChildEnvironment(const fs::path& TempPath, const fs::path& SourcePicture)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (variable.starts_with("TMPDIR=") || variable.starts_with("GTEST_") ||
            variable.starts_with(std::string(SourcePictureVariable) + "="))
            continue;
        environment.emplace_back(variable);
    }
    environment.push_back("TMPDIR=" + TempPath.string());
    environment.push_back(std::string(SourcePictureVariable) + "=" + SourcePicture.string());
    return environment;
}

// A cross build's tests run under an emulator (qemu for 32-bit Linux), which the system does not
// start by itself for the copy: the child is started through it. Under qemu, /proc/self/exe
// names the program but reads as the emulator, so the program is copied from its path.
constexpr std::string_view TestEmulator = GRAYLEVEL_TEST_EMULATOR;

bool Emulated()
{
    return !TestEmulator.empty();
}

void CopyExecutable(const fs::path& From, const fs::path& To)
{
    fs::copy_file(From, To);
    fs::permissions(To, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

std::vector<char*> Pointers(std::vector<std::string>& Strings)
{
    std::vector<char*> pointers;
    for (std::string& s : Strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

int OpenDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

bool IsPrivileged()
{
    return ::geteuid() == 0;
}

testing::AssertionResult RunCurrentTestUnprivileged()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();

    const fs::path setpriv = FindOnPath("setpriv");
    if (setpriv.empty())
        return testing::AssertionFailure() << "setpriv (util-linux) is not on PATH";

    // The build and source trees may sit where the unprivileged user cannot reach (root's home
    // folder), so it runs a copy of this binary (and of the emulator it runs under, if any) from
    // a directory it can enter, working in a directory it owns, with a copy of the photograph.
    const PlainTempDirectory folder("graylevel-unprivileged-");
    const fs::path& root = folder.Path();
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const fs::path executable = root / "unit_tests";
    CopyExecutable(Emulated() ? fs::read_symlink("/proc/self/exe") : "/proc/self/exe", executable);
    const fs::path sourcePicture = root / "source-picture.bmp";
    fs::copy_file(SourcePicturePath(), sourcePicture);
    fs::permissions(sourcePicture, fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
    const fs::path work = root / "work";
    fs::create_directory(work);
    if (::chown(work.c_str(), UnprivilegedId, UnprivilegedId) != 0)
        return testing::AssertionFailure() << "chown failed: " << std::strerror(errno);

    const fs::path logPath = root / "child.log";
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0)
        return testing::AssertionFailure() << "cannot create " << logPath;

    const std::string id = std::to_string(UnprivilegedId);
    std::vector<std::string> arguments{setpriv.string(), "--reuid=" + id, "--regid=" + id,
                                       "--clear-groups", "--"};
    if (Emulated()) {
        const fs::path emulator = root / fs::path(TestEmulator).filename();
        CopyExecutable(TestEmulator, emulator);
        arguments.push_back(emulator.string());
    }
    arguments.push_back(executable.string());
    arguments.push_back(filter);
    std::vector<std::string> environment = ChildEnvironment(work, sourcePicture);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::dup2(log, STDOUT_FILENO) < 0 || ::dup2(log, STDERR_FILENO) < 0 ||
            ::chdir(work.c_str()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(log);
    if (child < 0)
        return testing::AssertionFailure() << "fork failed: " << std::strerror(errno);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(logPath);
    const std::string output((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());

    // A filter that matched nothing also exits 0, so the child must say it passed one test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        output.find("[  PASSED  ] 1 test.") == std::string::npos)
        return testing::AssertionFailure() << "the unprivileged run of " << filter
                                           << " did not pass (status " << status << "):\n"
                                           << output;
    return testing::AssertionSuccess();
}

} // namespace TestSupport
