#include "Forms.hpp"
#include "Unit1.h"
#include "WinMain.hpp"

#include <cstdlib>

int WinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPSTR /*lpCmdLine*/,
            int /*nCmdShow*/)
{
    // A start that failed has shown its error box; it must not then report success. Failures
    // inside the message loop are reported there, and the loop goes on.
    try {
        Application->Initialize();
        Application->CreateForm(&Form1);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(&exception);
        return EXIT_FAILURE;
    } catch (...) {
        try {
            throw Exception("");
        } catch (Exception& exception) {
            Application->ShowException(&exception);
        }
        return EXIT_FAILURE;
    }
    return 0;
}
