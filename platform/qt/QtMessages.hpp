#pragma once

#include <QtGlobal>
#include <string>
#include <string_view>

// Qt's messages for the whole process. Qt calls the handler from whichever thread meets what it
// reports: the main thread, its X11 event reader, its Wayland event thread. When the window
// system goes away, two of them often report it at the same moment, so everything here may run
// on several threads at once, and none of it takes a lock that the thread ending the process
// could be holding.

// The name the one line starts with; set before Qt starts any thread of its own.
void SetQtMessageProgramName(std::string_view Name);

// Installs HandleQtMessage; the handler found installed gets every message that neither ends the
// process nor is held back. RemoveQtMessageHandler puts that one back.
void InstallQtMessageHandler();
void RemoveQtMessageHandler();

// From BeginQtStart to EndQtStart, Qt is connecting to the window system: a fatal message then
// means there is no window system to connect to, and warnings are held back, since those of a
// start that then fails would bury the one line that explains it. EndQtStart passes on what was
// held back.
void BeginQtStart();
void EndQtStart();

void HandleQtMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message);

// Writes "<program>: <Text>" as the process's last line on standard error and ends the process
// at once with NoDisplayExitCode, running nothing of Qt or of the C library's exit work: the
// window system is gone, and a normal exit would tear down windows that need it. The first
// caller on any thread wins; every later caller, and every message arriving after it, waits
// for that exit and prints nothing.
[[noreturn]] void EndWithLine(std::string_view Text);
