#include "Forms.hpp"

#include "FormScaling.hpp"
#include "Icon.hpp"

#include <exception>

// TForm and TApplication are one unit of the platform, Forms.hpp, kept in this file and
// Application.cpp, and they call each other: a form reports its end and its closing to the
// application that owns it and takes the application's icon; the application shows and runs its
// main form. The circle closes inside that one unit, through Forms.hpp; nothing below it knows
// either class, and an exception from a window-system callback leaves here through
// HandleEventException, which Application.cpp defines.

namespace {

// Made on first use, so that a hook installed from another file's static initialisation (a
// benchmark's copy of the program) is not wiped by this file's own.
std::function<void()>& FirstPaintHook()
{
    static std::function<void()> hook;
    return hook;
}

TNativeIconPixels NativeIconOf(const TIconImage& Icon)
{
    static_assert(TIconImage::Side == NativeIconSide);
    if (Icon.Rgba.size() != TNativeIconPixels::extent)
        throw EInvalidGraphic(String(Messages::SInvalidBitmap));
    return TNativeIconPixels(Icon.Rgba.data(), TNativeIconPixels::extent);
}

void RunFirstPaintHook() noexcept
{
    try {
        const std::function<void()>& hook = FirstPaintHook();
        if (hook)
            hook();
    } catch (...) {
        HandleEventException(nullptr);
    }
}

// For callbacks that must not open a box where they are: the failure is reported from the
// loop, once the callback is over.
void ReportFromTheLoop(TNativeDriver& Driver, std::exception_ptr Failure) noexcept
{
    try {
        Driver.Post([Failure] {
            try {
                std::rethrow_exception(Failure);
            } catch (...) {
                HandleEventException(nullptr);
            }
        });
    } catch (...) {
        HandleEventException(nullptr);
    }
}

// The form as its description left it, which every later density is scaled from.
TFormDesign FormDesignOf(const TForm& Form)
{
    TFormDesign design;
    const TFont& font = *Form.Font();
    design.FontStored = font.Stored;
    design.FontHeight = font.Height;
    design.FontName = font.Name;
    design.FontStyle = font.Style;
    design.FontCharset = font.Charset;
    design.PixelsPerInch = Form.PixelsPerInch();
    design.TextHeight = Form.TextHeight();
    design.Frame = {Form.Width(), Form.Height()};
    for (int i = 0; i < Form.ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(Form.Components(i)))
            design.Controls.emplace_back(control, control->BoundsRect());
    return design;
}

} // namespace

void Diagnostics::SetFirstPaintHook(std::function<void()> Hook)
{
    FirstPaintHook() = std::move(Hook);
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), FFont(std::make_unique<TFont>()) {}

TForm::~TForm()
{
    DestroyHandle();
    if (auto* application = dynamic_cast<TApplication*>(Owner()))
        application->FormDestroyed(this);
}

void TForm::SetCaption(const String& Value)
{
    FCaption = Value;
    if (FNative)
        FNative->SetCaption(FCaption);
}

void TForm::SetColor(TColor Value)
{
    FColor = Value;
    Invalidate();
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    StoreBounds(ALeft, ATop, AWidth, AHeight);
    if (FNative)
        FNative->SetFrameBounds(BoundsRect());
}

void TForm::ScaleToDensity(int ScreenPixelsPerInch,
                           const std::function<int(const TFont&)>& MeasureZeroHeight)
{
    if (!FDesign)
        FDesign = std::make_unique<TFormDesign>(FormDesignOf(*this));
    const TFormLayout layout = FormLayoutAt(*FDesign, ScreenPixelsPerInch, MeasureZeroHeight);
    const bool fontChanged = FFont->Height != layout.FontHeight;
    FFont->Height = layout.FontHeight;
    for (std::size_t i = 0; i < FDesign->Controls.size(); ++i) {
        TControl* control = FDesign->Controls[i].first;
        const TControlBounds& bounds = layout.Bounds[i];
        control->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
        if (auto* windowed = dynamic_cast<TWinControl*>(control);
            windowed != nullptr && fontChanged)
            windowed->FontChanged();
    }
    FTextHeight = layout.TextHeight;
    FClientAtLeast = layout.ClientAtLeast;
}

TNativeSize TForm::DesignFrame() const noexcept
{
    return FDesign ? FDesign->Frame : TNativeSize{Width(), Height()};
}

void TForm::Show()
{
    CreateHandle();
    FNative->Show(FWindowState);
    FVisible = true;
}

void TForm::Hide()
{
    if (FNative)
        FNative->Hide();
    FVisible = false;
}

void TForm::Close()
{
    Hide();
    if (auto* application = dynamic_cast<TApplication*>(Owner());
        application != nullptr && application->MainForm() == this)
        application->Terminate();
}

// The outer rectangle covers the client area whatever the frame, so it serves as "all of it".
void TForm::Invalidate()
{
    InvalidateRect({0, 0, Width(), Height()});
}

void TForm::Repaint()
{
    RepaintRect({0, 0, Width(), Height()});
}

void TForm::CreateHandle()
{
    if (FNative)
        return;
    TNativeDriver* driver = NativeDriver();
    if (driver == nullptr)
        throw EOSError(String(Messages::SUnkOSError));
    TNativeFormStart start{FCaption, BoundsRect(), std::nullopt, FClientAtLeast};
    if (auto* application = dynamic_cast<TApplication*>(Owner()))
        start.Icon = NativeIconOf(application->Icon());

    FNative = LayerRequest([&] { return driver->CreateForm(*this, start); });
    try {
        for (int i = 0; i < ControlCount(); ++i)
            if (auto* windowed = dynamic_cast<TWinControl*>(Controls(i)))
                windowed->CreateHandle();
    } catch (...) {
        DestroyHandle();
        throw;
    }
}

void TForm::DestroyHandle() noexcept
{
    TWinControl::DestroyHandle();
    FNative.reset();
    FVisible = false;
}

void TForm::InvalidateRect(const TNativeRect& Rect)
{
    if (FNative)
        FNative->Invalidate(Rect);
}

void TForm::RepaintRect(const TNativeRect& Rect)
{
    if (FNative)
        FNative->Repaint(Rect);
}

void TForm::AccessibleDescriptionChanged(const TControl& Control)
{
    if (!FNative)
        return;
    // Counted as NativeAccessibleItems lists them: the windowless controls only.
    int index = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        if (control == &Control) {
            FNative->AccessibleItemChanged(index);
            return;
        }
        if (dynamic_cast<const TWinControl*>(control) == nullptr)
            ++index;
    }
}

void TForm::PaintClient(TNativeCanvas& Canvas, const TNativeRect& Dirty)
{
    Canvas.FillRect(Dirty, ColorToNative(FColor));
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (dynamic_cast<TWinControl*>(control) != nullptr)
            continue;
        const TNativeRect clip = IntersectRect(control->BoundsRect(), Dirty);
        if (!clip.IsEmpty())
            control->Paint(Canvas, clip);
    }
}

void TForm::NativePaint(TNativeCanvas& Canvas, const TNativeRect& Dirty) noexcept
{
    TNativeDriver* driver = NativeDriver();
    try {
        PaintClient(Canvas, Dirty);
    } catch (...) {
        // A box opened in the middle of a paint would be painted over by the paint it
        // interrupted; the failure is reported as soon as the paint is over.
        ReportFromTheLoop(*driver, std::current_exception());
    }
    if (FPainted)
        return;
    FPainted = true;
    if (auto* application = dynamic_cast<TApplication*>(Owner());
        application != nullptr && application->MainForm() == this) {
        try {
            driver->Post(RunFirstPaintHook);
        } catch (...) {
            ReportFromTheLoop(*driver, std::current_exception());
        }
    }
}

void TForm::NativeCloseRequested() noexcept
{
    try {
        Close();
    } catch (...) {
        HandleEventException(this);
    }
}

void TForm::NativeActivated() noexcept
{
    if (FActivated)
        return;
    FActivated = true;
    try {
        FocusFirstControl();
    } catch (...) {
        HandleEventException(this);
    }
}

void TForm::NativeFrameChanged(const TNativeRect& Frame) noexcept
{
    StoreBounds(Frame.Left, Frame.Top, Frame.Width, Frame.Height);
}

std::vector<TNativeAccessibleItem> TForm::NativeAccessibleItems() noexcept
{
    try {
        std::vector<TNativeAccessibleItem> items;
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* control = Controls(i);
            if (dynamic_cast<const TWinControl*>(control) == nullptr)
                items.push_back(
                    {control->Name(), control->AccessibleDescription(), control->BoundsRect()});
        }
        return items;
    } catch (...) {
        // Assistive technology asks from inside the toolkit's own dispatch, which a box must
        // not interrupt.
        if (TNativeDriver* driver = NativeDriver())
            ReportFromTheLoop(*driver, std::current_exception());
        return {};
    }
}

int MeasureZeroOnScreen(const TFont& Font)
{
    return Screen != nullptr ? Screen->TextHeight(Font, "0") : DesignTextHeight;
}

TNativeFormFit TForm::NativeFitAt(int PixelsPerInch) noexcept
{
    try {
        if (!FDesign)
            return {{Width(), Height()}, FClientAtLeast};
        return {FDesign->Frame,
                FormLayoutAt(*FDesign, PixelsPerInch, MeasureZeroOnScreen).ClientAtLeast};
    } catch (...) {
        if (TNativeDriver* driver = NativeDriver())
            ReportFromTheLoop(*driver, std::current_exception());
        return {DesignFrame(), FClientAtLeast};
    }
}

TNativeFormFit TForm::NativeDensityChanged(int PixelsPerInch) noexcept
{
    try {
        ScaleToDensity(PixelsPerInch, MeasureZeroOnScreen);
        Invalidate();
    } catch (...) {
        // The window system is in the middle of moving the window.
        if (TNativeDriver* driver = NativeDriver())
            ReportFromTheLoop(*driver, std::current_exception());
    }
    return {DesignFrame(), FClientAtLeast};
}

void TForm::FocusFirstControl()
{
    TWinControl* first = nullptr;
    for (int i = 0; i < ControlCount(); ++i) {
        auto* windowed = dynamic_cast<TWinControl*>(Controls(i));
        if (windowed == nullptr || windowed->TabOrder() < 0 || !windowed->HandleAllocated())
            continue;
        if (first == nullptr || windowed->TabOrder() < first->TabOrder())
            first = windowed;
    }
    if (first != nullptr)
        first->SetFocus();
}

TScreen* Screen = nullptr;

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() = default;

int TScreen::PixelsPerInch() const
{
    if (TNativeDriver* driver = NativeDriver())
        return driver->PixelsPerInch();
    return DesignPixelsPerInch;
}

int TScreen::PixelsPerInchAt(const TNativeRect& Frame) const
{
    if (TNativeDriver* driver = NativeDriver())
        return driver->PixelsPerInchAt(Frame);
    return DesignPixelsPerInch;
}

int TScreen::TextHeight(const TFont& Font, const String& Text) const
{
    if (TNativeDriver* driver = NativeDriver())
        return driver->TextHeight(NativeFontOf(Font), Text);
    return DesignTextHeight;
}
