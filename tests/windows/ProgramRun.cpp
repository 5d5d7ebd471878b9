/*
 * Runs the program's WinMain inside a test process, with the test's script waiting in the driver's
 * queue. The script is posted before WinMain starts, runs once the message loop takes it, and is
 * followed by Terminate, which lets WinMain return. The other functions are meant for use from
 * such a script and go through the installed driver or the live form.
 */
#include "ProgramRun.hpp"

#include "Forms.hpp"
#include "NativeDriver.hpp"
#include "Resources.hpp"
#include "Startup.hpp"
#include "SysUtils.hpp"
#include "Unit1.h"

#include <utility>

namespace {

// The driver in use, with its Post refusing the first call, as the driver refuses a call when
// the heap is exhausted.
class TFirstPostRefused final : public TNativeDriver
{
public:
    explicit TFirstPostRefused(TNativeDriver& Driver) : FDriver(Driver) {}

    bool Refused = false;

    std::unique_ptr<TNativeForm> CreateForm(TNativeFormEvents& Events,
                                            const TNativeFormStart& Start) override
    {
        return FDriver.CreateForm(Events, Start);
    }
    void RunMessageLoop() override { FDriver.RunMessageLoop(); }
    void QuitMessageLoop() override { FDriver.QuitMessageLoop(); }
    // Refused is set before the error is raised, so the next call goes through to the real driver.
    void Post(std::function<void()> Call) override
    {
        if (!Refused) {
            Refused = true;
            OutOfMemoryError();
        }
        FDriver.Post(std::move(Call));
    }
    void ShowErrorBox(const std::string& Caption, const std::string& Text) override
    {
        FDriver.ShowErrorBox(Caption, Text);
    }
    void CancelMouseCapture() override { FDriver.CancelMouseCapture(); }
    int PixelsPerInch() override { return FDriver.PixelsPerInch(); }
    int TextHeight(const TNativeFont& Font, const std::string& Text) override
    {
        return FDriver.TextHeight(Font, Text);
    }
    TNativeColor SystemColor(int Index) override { return FDriver.SystemColor(Index); }

private:
    TNativeDriver& FDriver;
};

} // namespace

int RunProgram(std::function<void()> Script)
{
    InstallResources(ProgramResources());
    NativeDriver()->Post([Script = std::move(Script)] {
        Script();
        Application->Terminate();
    });
    return RunWinMain(WinMain, "");
}

int RunProgramWithFirstPostRefused(std::function<void(const bool& Refused)> Script)
{
    TNativeDriver* driver = NativeDriver();
    // Declared before the guard below, so the guard puts the old driver back before this object is
    // destroyed.
    TFirstPostRefused refusing(*driver);
    InstallResources(ProgramResources());
    // Queued before the refusing driver is there, so that the script itself runs.
    driver->Post([Script = std::move(Script), &refusing] {
        // Passed by reference, so the script sees the flag change while it runs.
        Script(refusing.Refused);
        Application->Terminate();
    });
    // Restores the driver on every way out of the function, an exception from RunWinMain included.
    struct TDriverBack
    {
        TNativeDriver* Driver;
        ~TDriverBack() { InstallNativeDriver(Driver); }
    } back{driver};
    InstallNativeDriver(&refusing);
    return RunWinMain(WinMain, "");
}

void ReplaceButton1Click(std::function<void()> Handler)
{
    // Form1 and its button must exist by now, so call this from the script and not before the run.
    Form1->Button1->OnClick = [Handler = std::move(Handler)](TObject*) { Handler(); };
}

void PostToLoop(std::function<void()> Call)
{
    NativeDriver()->Post(std::move(Call));
}

void RaiseException(const char* Message)
{
    throw Exception(Message);
}

void ShowErrorBox(const char* Caption, const char* Text)
{
    NativeDriver()->ShowErrorBox(Caption, Text);
}
