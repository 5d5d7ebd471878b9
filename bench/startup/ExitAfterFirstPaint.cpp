// Linked into a copy of the program, this makes it its own start-up benchmark: the process ends
// as soon as the main form's first paint has gone to the window system. _exit skips the exit
// work, so only the way up is measured, and peak memory is what start-up needed.
#include "Forms.hpp"

#include <QCoreApplication>
#include <unistd.h>

namespace {

// Run from QCoreApplication's constructor: after every static object of the program has been
// made (the hook's own storage among them, whose initialisation would wipe a hook installed
// earlier) and before WinMain creates the form.
void InstallExitAfterFirstPaint()
{
    Diagnostics::SetFirstPaintHook([] { ::_exit(0); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallExitAfterFirstPaint)
