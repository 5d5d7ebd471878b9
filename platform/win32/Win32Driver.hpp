#pragma once

#include <memory>
#include <string>

class TNativeDriver;

// Win32 for the layer, for as long as the object lives: the window classes registered, the
// hidden application window created and the layer's driver installed. The destructor
// uninstalls and destroys them in reverse.
class TWin32Session
{
public:
    TWin32Session();
    ~TWin32Session();
    TWin32Session(const TWin32Session&) = delete;
    TWin32Session& operator=(const TWin32Session&) = delete;

private:
    std::unique_ptr<TNativeDriver> FDriver;
};

// The show command the process was started with (the start-up information's, when it carries
// one), else SW_SHOWDEFAULT.
int StartupShowCommand();

// The error box for a start that failed before the window system was ready: no owner, in the
// foreground. Shows nothing when even that box cannot be made.
void ShowStartupErrorBox(const std::string& Title, const std::string& Text) noexcept;
