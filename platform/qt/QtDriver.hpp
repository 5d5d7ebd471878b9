#pragma once

#include <memory>
#include <string>

class QApplication;
class TAccessibleWindowFactory;
class TNativeDriver;

// The exit code of a process that has no display to show its windows on, or lost it.
inline constexpr int NoDisplayExitCode = 2;

// Qt for the layer, for as long as the object lives: Qt's own high-DPI scaling switched off
// (forms scale once, at load, by the layer's rule), the application object created, and the
// layer's driver installed. Qt's fatal messages (no display to connect to, the connection to
// the display lost) end the process with one line on standard error and NoDisplayExitCode,
// never an abort.
//
// Qt sees the program's name and nothing else of the command line: the program takes no
// arguments, so none of Qt's own (-platform, -qwindowgeometry, -style, ...) may change it. The
// window system is chosen by the environment alone: QT_QPA_PLATFORM when the user set it, else
// X11 whenever DISPLAY names an X display (also on a Wayland desktop, where XWayland provides
// one and only X lets the form take its stored place), else Qt's own choice.
class TQtSession
{
public:
    // Only Argv[0] (when Argc > 0) is read, and only while the session is being created.
    TQtSession(int Argc, const char* const* Argv);
    ~TQtSession();
    TQtSession(const TQtSession&) = delete;
    TQtSession& operator=(const TQtSession&) = delete;

private:
    // What Qt gets as its command line; Qt keeps references to both for its whole life.
    std::string FProgramPath;
    int FQtArgc = 0;
    char* FQtArgv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> FApplication;
    std::unique_ptr<TAccessibleWindowFactory> FAccessibility;
    std::unique_ptr<TNativeDriver> FDriver;
};
