#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace Formc {

// The compiler runs on the build machine with the standard library alone, so it carries its own
// error type instead of the platform's Exception family.
class FormcError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Every fault in an input file reads "<file>:<line>: expected <what>", the form editors and
// compilers print so that a click in the build log lands on the line.
[[noreturn]] inline void ThrowExpected(std::string_view FileName, int Line, std::string_view What)
{
    throw FormcError(std::string(FileName) + ":" + std::to_string(Line) + ": expected " +
                     std::string(What));
}

} // namespace Formc
