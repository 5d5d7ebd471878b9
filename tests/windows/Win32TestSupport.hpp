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
// The program's main form and its application window (the taskbar button's owner).
HWND FindForm1();
HWND FindApplicationWindow();
// The form's child window showing Text.
HWND FindChild(HWND Parent, const wchar_t* Text);

std::wstring WindowText(HWND Window);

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
