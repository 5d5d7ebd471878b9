// Linked into a copy of the program, this makes it its own start-up benchmark (bench/startup/,
// bench/startup_windows/): the process ends as soon as the main form's first paint has gone to
// the window system. _Exit skips the exit work, so only the way up is measured, and peak memory
// is what start-up needed.
#include "Forms.hpp"

#include <cstdlib>

namespace {

// Installed while the program's static objects are made, before main() starts the window
// system; the hook's storage is made on first use, so no later initialisation wipes it.
const bool exitAfterFirstPaint = [] {
    Diagnostics::SetFirstPaintHook([] { std::_Exit(0); });
    return true;
}();

} // namespace
