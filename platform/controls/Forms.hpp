#pragma once

#include "Controls.hpp"
#include "Graphics.hpp"

#include <memory>

struct TClassInfo;

class TForm : public TWinControl
{
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Reads the stored description named after the form's class, then scales the controls
    // to the screen; defined with the form reader.
    void AfterConstruction() override;
    // What the form reader may set and attach: the class's published properties, fields and
    // handlers. Each form class publishes its own; defined with the form reader.
    virtual const TClassInfo& ClassInfo() const;

    const String& Caption() const noexcept { return FCaption; }
    void SetCaption(const String& Value) { FCaption = Value; }
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    // The controls use the form's font.
    TFont* Font() const noexcept { return FFont.get(); }
    bool OldCreateOrder() const noexcept { return FOldCreateOrder; }
    void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
    // The screen density and "0" height the stored sizes were designed for; scaling at load
    // compares them with the real screen.
    int PixelsPerInch() const noexcept { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    int TextHeight() const noexcept { return FTextHeight; }
    void SetTextHeight(int Value) { FTextHeight = Value; }

private:
    String FCaption;
    TColor FColor = clBtnFace;
    std::unique_ptr<TFont> FFont;
    bool FOldCreateOrder = false;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
};

// The screen the forms appear on. Without a display (window-less use, unit tests) it reports
// the density and text height the stored forms were designed for, so nothing scales.
class TScreen : public TComponent
{
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    virtual int PixelsPerInch() const;
    // Height in pixels of Text drawn in Font, as the form's canvas would measure it.
    virtual int TextHeight(const TFont& Font, const String& Text) const;
};

// Created by the process entry before the main routine runs; null in window-less use.
extern TScreen* Screen;
