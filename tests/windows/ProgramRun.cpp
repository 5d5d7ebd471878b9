#include "ProgramRun.hpp"

#include "Forms.hpp"
#include "NativeDriver.hpp"
#include "Resources.hpp"
#include "Startup.hpp"
#include "Unit1.h"

#include <utility>

int RunProgram(std::function<void()> Script)
{
    InstallResources(ProgramResources());
    NativeDriver()->Post([Script = std::move(Script)] {
        Script();
        Application->Terminate();
    });
    return RunWinMain(WinMain, "");
}

void ReplaceButton1Click(std::function<void()> Handler)
{
    Form1->Button1->OnClick = [Handler = std::move(Handler)](TObject*) { Handler(); };
}

void PostToLoop(std::function<void()> Call)
{
    NativeDriver()->Post(std::move(Call));
}

void ShowErrorBox(const char* Caption, const char* Text)
{
    NativeDriver()->ShowErrorBox(Caption, Text);
}
