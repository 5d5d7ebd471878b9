#include "Forms.hpp"
#include "Module.hpp"
#include "Resources.hpp"
#include "Startup.hpp"
#include "SysUtils.hpp"
#include "Win32Driver.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace {

// For the catch block around the window system's start: the application window that owns the
// usual error box is what failed, so the box stands alone. A start that failed never reports
// success, whether or not the box could be shown.
int ReportWindowSystemFailure() noexcept
{
    try {
        String text;
        try {
            throw;
        } catch (const Exception& exception) {
            text = ErrorBoxText(exception.Message());
        } catch (...) {
            text = ErrorBoxText(Format(Messages::SExternalException, {ExternalExceptionCode}));
        }
        ShowStartupErrorBox(TitleFromFileName(ExecutableFileName()), text);
    } catch (...) {
        // Not even the text could be made; the exit code still tells.
    }
    return EXIT_FAILURE;
}

} // namespace

// The C runtime calls main() when the program defines one, also in the GUI subsystem; WinMain
// stays the application's own routine, called once the layer is ready.
int main(int Argc, char** Argv)
{
    std::string commandLine = CommandLineAfterProgramName(Argc, Argv);
    std::optional<TWin32Session> windowSystem;
    try {
        windowSystem.emplace();
    } catch (...) {
        return ReportWindowSystemFailure();
    }
    InstallResources(ProgramResources());
    return RunWinMain(WinMain, std::move(commandLine), StartupShowCommand());
}
