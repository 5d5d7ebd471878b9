#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// What the Windows driver's tests share: waiting inside the message loop, finding the program's
// windows, and reading what a window paints.

// Handles messages, as a modal loop does, until Condition holds; a failure naming What when the
// deadline passes first.
::testing::AssertionResult PumpUntil(const std::function<bool()>& Condition, const char* What);

// This thread's visible top-level window of the class (and title, unless null), or null.
HWND FindThreadWindow(const wchar_t* ClassName, const wchar_t* Title = nullptr);
// The program's main form, and its application window (the taskbar button's owner), waited
// for: it is shown after the form's first paint.
HWND FindForm1();
HWND FindApplicationWindow();
// The form's child window showing Text.
HWND FindChild(HWND Parent, const wchar_t* Text);

std::wstring WindowText(HWND Window);
// "ClassName "Text"" of a window, or "none", for a failure's message.
std::string WindowDescription(HWND Window);

// Rectangles compared and printed in test assertions (found there by argument lookup).
bool operator==(const RECT& A, const RECT& B);
std::ostream& operator<<(std::ostream& Stream, const RECT& Rect);
// A child window's rectangle in its parent's client coordinates.
RECT ChildRect(HWND Child);

struct Rgb
{
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& Stream, const Rgb& Color);
Rgb FromColorRef(COLORREF Color);

// The window's client area as it paints it into a memory device context (WM_PRINTCLIENT).
class ClientCapture
{
public:
    explicit ClientCapture(HWND Window);
    Rgb At(int X, int Y) const;
    // The first pixel of the Width x Height block at (Left, Top) that differs from Expected(x, y)
    // (block coordinates), described; empty when all match.
    std::string FirstDifference(int Left, int Top, int Width, int Height,
                                const std::function<Rgb(int X, int Y)>& Expected) const;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::uint32_t> FPixels;
};

// The photograph the program shows, pixel (X, Y) from the top left.
Rgb SourcePixel(int X, int Y);

// The message boxes (dialog class #32770) of this thread while it lives, as a CBT hook sees them
// at each step of their life: whether the box's owner and Other were enabled there, and the
// box's text once it is active. With Answer, every box is answered with OK as soon as it is
// active, as a user pressing Return does.
class MessageBoxWatch
{
public:
    struct Step
    {
        int Code = 0; // HCBT_CREATEWND, HCBT_ACTIVATE or HCBT_DESTROYWND
        HWND Box = nullptr;
        HWND Owner = nullptr;
        bool OwnerEnabled = false;
        bool OtherEnabled = false;
    };

    MessageBoxWatch(HWND Other, bool Answer);
    ~MessageBoxWatch();
    MessageBoxWatch(const MessageBoxWatch&) = delete;
    MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

    int Boxes() const { return FBoxes; }
    // The last box's text, as it read when the box was activated.
    std::wstring Text() const { return FText; }
    // The first step of the kind, or null.
    const Step* Find(int Code) const;
    // "CREATEWND owner enabled, other disabled; ..." for a failure's message.
    std::string Describe() const;

private:
    static LRESULT CALLBACK Hook(int Code, WPARAM WParam, LPARAM LParam) noexcept;
    void Record(int Code, HWND Box, HWND Owner) noexcept;

    HWND FOther;
    bool FAnswer;
    HHOOK FHook = nullptr;
    int FBoxes = 0;
    wchar_t FText[256] = {};
    Step FSteps[16];
    int FStepCount = 0;
};
