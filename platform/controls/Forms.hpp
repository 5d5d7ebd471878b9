#pragma once

#include "Controls.hpp"
#include "Graphics.hpp"

#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

struct TClassInfo;
struct TIconImage;
struct TFormDesign;

// The screen density and height of "0" that forms are designed at: a new form's own, and what a
// screen without a window system reports, so that nothing scales there.
inline constexpr int DesignPixelsPerInch = 96;
inline constexpr int DesignTextHeight = 13;

// A top-level window. Left, Top, Width and Height are its outer rectangle, frame and caption
// included. The native window is created when the form is first shown.
class TForm : public TWinControl, private TNativeFormEvents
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
    void SetCaption(const String& Value);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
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

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // Lays the form out for a screen of this density from what its description stored, never
    // from an earlier layout: the font from its stored height, the controls from their stored
    // rectangles by the height of "0" measured in that font. The form's place and size stay;
    // its window grows where the controls would not fit (TNativeFormStart::ClientAtLeast).
    void ScaleToDensity(int ScreenPixelsPerInch,
                        const std::function<int(const TFont&)>& MeasureZeroHeight);
    // The client area the controls need at the density the form was last laid out for.
    TNativeSize ClientAtLeast() const noexcept { return FClientAtLeast; }

    // How Show puts the form on screen; the application sets its main form's from CmdShow.
    void SetWindowState(TNativeShowState Value) noexcept { FWindowState = Value; }

    bool Visible() const noexcept { return FVisible; }
    // Creates the native windows on first use; EOSError (SUnkOSError) when there is no
    // window system or it refuses the window.
    void Show();
    void Hide();
    // Hides the form with no question asked; closing the main form ends the message loop.
    void Close();

    void Invalidate() override;
    void Repaint() override;

    bool HandleAllocated() const noexcept override { return FNative != nullptr; }
    void CreateHandle() override;
    void DestroyHandle() noexcept override;
    void InvalidateRect(const TNativeRect& Rect) override;
    void RepaintRect(const TNativeRect& Rect) override;
    void AccessibleDescriptionChanged(const TControl& Control) override;
    TNativeForm* NativeContainer() const noexcept override { return FNative.get(); }
    const TFont* ControlsFont() const noexcept override { return FFont.get(); }

private:
    void NativePaint(TNativeCanvas& Canvas, const TNativeRect& Dirty) noexcept override;
    void NativeCloseRequested() noexcept override;
    void NativeActivated() noexcept override;
    void NativeFrameChanged(const TNativeRect& Frame) noexcept override;
    std::vector<TNativeAccessibleItem> NativeAccessibleItems() noexcept override;
    TNativeFormFit NativeFitAt(int PixelsPerInch) noexcept override;
    TNativeFormFit NativeDensityChanged(int PixelsPerInch) noexcept override;
    TNativeSize DesignFrame() const noexcept;
    void PaintClient(TNativeCanvas& Canvas, const TNativeRect& Dirty);
    void FocusFirstControl();

    String FCaption;
    TColor FColor = clBtnFace;
    std::unique_ptr<TFont> FFont;
    bool FOldCreateOrder = false;
    int FPixelsPerInch = DesignPixelsPerInch;
    int FTextHeight = DesignTextHeight;
    std::unique_ptr<TFormDesign> FDesign;
    TNativeSize FClientAtLeast;
    std::unique_ptr<TNativeForm> FNative;
    TNativeShowState FWindowState = TNativeShowState::Normal;
    bool FVisible = false;
    bool FActivated = false;
    bool FPainted = false;
};

// The screen the forms appear on. Without a display (window-less use, unit tests) it reports
// the density and text height the stored forms were designed for, so nothing scales.
class TScreen : public TComponent
{
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    // The window system's logical density: what the user asked text to be drawn at.
    virtual int PixelsPerInch() const;
    // The density of the monitor that would show most of Frame (screen coordinates).
    virtual int PixelsPerInchAt(const TNativeRect& Frame) const;
    // Height in pixels of Text drawn in Font, as the form's canvas would measure it.
    virtual int TextHeight(const TFont& Font, const String& Text) const;
};

// Created by the process entry before the main routine runs; null in window-less use.
extern TScreen* Screen;

// The height of "0" as the screen measures it (the design's where there is no screen).
int MeasureZeroOnScreen(const TFont& Font);

// The program as a whole: owns its forms, runs the message loop, reports what goes wrong.
class TApplication : public TComponent
{
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Nothing left to prepare: the process entry has set up the window system.
    void Initialize() {}

    // Creates a form of class T owned by the application; the first one becomes the main
    // form. *Reference points at the form before its constructor runs, so code run while it
    // is built can reach it through its variable. When construction fails, nothing of the
    // form remains, *Reference is null again and the exception goes on to the caller.
    template <class T> void CreateForm(T** Reference);

    // Shows the main form and dispatches events until the main form closes.
    void Run();
    void Terminate();

    TForm* MainForm() const noexcept { return FMainForm; }
    // The executable's file name without directory or extension, lower case after the first
    // character; the error box's caption.
    const String& Title() const noexcept { return FTitle; }
    // MAINICON from the executable's resources, read once; the forms' window icon.
    const TIconImage& Icon();

    // For a handler's catch block: EAbort passes silently, an Exception shows the error box,
    // anything else shows "External exception EEFFACE".
    void HandleException(TObject* Sender);
    void ShowException(Exception* E);

private:
    friend class TForm;

    struct TStorageRelease
    {
        void operator()(void* Storage) const noexcept { TObject::operator delete(Storage); }
    };

    void FormCreated(TForm* Form) noexcept;
    void FormDestroyed(TForm* Form) noexcept;

    TForm* FMainForm = nullptr;
    String FTitle;
    std::unique_ptr<TIconImage> FIcon;
    bool FTerminated = false;
    bool FRunning = false;
};

// Created by the process entry before the main routine runs; null in window-less use.
extern TApplication* Application;

// Runs from every place the window system calls into the layer: reports the exception being
// handled through the application, so that it never travels into the event loop.
void HandleEventException(TObject* Sender) noexcept;

// The show command the process was started with, in the platform's numbering; the process entry
// sets it before the main routine runs. Run shows the main form maximised for
// ShowCommandMaximized and minimises the application for ShowCommandMinimizedInactive, the two
// that a shortcut's "Run" setting produces; any other shows it normally. ShowCommandDefault is the
// one a process started without a show command gets: its first form decides how it looks.
inline constexpr int ShowCommandDefault = 10;
inline constexpr int ShowCommandMaximized = 3;
inline constexpr int ShowCommandMinimizedInactive = 7;
extern int CmdShow;

template <class T> void TApplication::CreateForm(T** Reference)
{
    static_assert(std::is_base_of_v<TForm, T>, "CreateForm creates forms");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "the form's storage comes from plain operator new");
    std::unique_ptr<void, TStorageRelease> storage(T::operator new(sizeof(T)));
    T* form = static_cast<T*>(storage.get());
    *Reference = form;
    try {
        ::new (storage.get()) T(this);
    } catch (...) {
        *Reference = nullptr;
        throw;
    }
    storage.release(); // the constructed form owns it now; delete gives it back
    try {
        form->AfterConstruction();
    } catch (...) {
        *Reference = nullptr;
        delete form;
        throw;
    }
    FormCreated(form);
}

// The error box's text: the message, with a full stop added when it is not empty and the code of
// its last byte is above that of '.': "Disk full" gains one, "Stop!", "1-" and a trailing line
// break do not, and neither does a message that already ends in one.
String ErrorBoxText(const String& Message);
// The application's title from the executable's path.
String TitleFromFileName(std::string_view FileName);

namespace Diagnostics {
// Hook runs once, from the message loop, right after the main form's first paint has gone to
// the window system: a deterministic "first frame" for start-up measurements. Empty to clear.
void SetFirstPaintHook(std::function<void()> Hook);
} // namespace Diagnostics
