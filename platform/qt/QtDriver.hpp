#pragma once

#include <memory>

class QApplication;
class TNativeDriver;

// The exit code of a process that has no display to show its windows on, or lost it.
inline constexpr int NoDisplayExitCode = 2;

// Qt for the layer, for as long as the object lives: Qt's own high-DPI scaling switched off
// (forms scale once, at load, by the layer's rule), the application object created, and the
// layer's driver installed. Qt's fatal messages (no display to connect to, the connection to
// the display lost) end the process with one line on standard error and NoDisplayExitCode,
// never an abort.
class TQtSession
{
public:
    // argc must outlive the session (Qt keeps a reference to it).
    TQtSession(int& argc, char** argv);
    ~TQtSession();
    TQtSession(const TQtSession&) = delete;
    TQtSession& operator=(const TQtSession&) = delete;

private:
    std::unique_ptr<QApplication> FApplication;
    std::unique_ptr<TNativeDriver> FDriver;
};
