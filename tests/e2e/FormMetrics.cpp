// Prints what the layer measures on the display of its environment, as a form's load takes it:
// the screen's pixels per inch, and the height of "0" in the form's font once that font is
// scaled from the stored density to the screen's. The end-to-end tests work out from these two
// numbers and the stored form where the program puts its controls, whatever fonts the machine
// has (test_graylevel.py, form_layout.py).
//
//     graylevel_form_metrics FACE HEIGHT STORED_PIXELS_PER_INCH
//
// prints "PIXELS_PER_INCH TEXT_HEIGHT".

#include "FormScaling.hpp"
#include "Forms.hpp"
#include "Graphics.hpp"
#include "QtDriver.hpp"

#include <cstdio>
#include <exception>
#include <string>

int main(int Argc, char** Argv)
{
    if (Argc != 4) {
        std::fprintf(stderr, "usage: %s FACE HEIGHT STORED_PIXELS_PER_INCH\n",
                     Argc > 0 ? Argv[0] : "graylevel_form_metrics");
        return 2;
    }
    try {
        const TQtSession windowSystem(1, Argv);
        const TScreen screen(nullptr);
        TFont font;
        font.Name = Argv[1];
        const int pixelsPerInch = screen.PixelsPerInch();
        font.Height = ScaleFontHeight(std::stoi(Argv[2]), pixelsPerInch, std::stoi(Argv[3]));
        std::printf("%d %d\n", pixelsPerInch, screen.TextHeight(font, "0"));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "graylevel_form_metrics: %s\n", error.what());
        return 1;
    }
}
