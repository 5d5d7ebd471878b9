/*
 * Passes each request on to the layer's own application object, exception types and handlers, and
 * so includes the layer's headers but not <windows.h>.
 */
#include "Win32LayerBridge.hpp"

#include "Controls.hpp"
#include "Forms.hpp"
#include "Module.hpp"
#include "SysUtils.hpp"

std::string ApplicationTitle()
{
    // Until the application object exists, the executable's file name supplies the title.
    if (Application != nullptr)
        return Application->Title();
    return TitleFromFileName(ExecutableFileName());
}

void RaiseOSError(long long Code, const std::string& SystemText)
{
    throw EOSError(Format(Messages::SOSError, {Code, SystemText}));
}

void ReportEventException() noexcept
{
    HandleEventException(nullptr);
}

void RaiseOutOfMemory()
{
    OutOfMemoryError();
}

void RaiseOutOfResources()
{
    throw EOutOfResources(String(Messages::SOutOfResources));
}
