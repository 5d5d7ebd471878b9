#include "QtWindows.hpp"

#include "QtAccessibility.hpp"
#include "QtFonts.hpp"
#include "QtImages.hpp"
#include "SysUtils.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

QRect ToQRect(const TNativeRect& Rect)
{
    return {Rect.Left, Rect.Top, Rect.Width, Rect.Height};
}

TNativeRect FromQRect(const QRect& Rect)
{
    return {Rect.x(), Rect.y(), Rect.width(), Rect.height()};
}

class TQtCanvas final : public TNativeCanvas
{
public:
    explicit TQtCanvas(QPainter& Painter) : FPainter(Painter) {}

    void FillRect(const TNativeRect& Rect, TNativeColor Color) override
    {
        FPainter.fillRect(ToQRect(Rect), QColor(Color.Red, Color.Green, Color.Blue));
    }

    void DrawImage(int X, int Y, const TNativeImage& Image, const TNativeRect& Clip) override
    {
        const QImage image = ImageFromNative(Image);
        FPainter.save();
        FPainter.setClipRect(ToQRect(Clip), Qt::IntersectClip);
        FPainter.drawImage(QPoint(X, Y), image);
        FPainter.restore();
    }

private:
    QPainter& FPainter;
};

// Enter and Return click a focused button, as they do a dialog's buttons on the original
// platform; QPushButton leaves them to default buttons, which only dialogs have.
class TPushButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QPushButton::keyPressEvent(Event);
    }
};

class TQtButton final : public TNativeButton
{
public:
    TQtButton(QWidget* Parent, TNativeButtonEvents& Events) : FButton(new TPushButton(Parent))
    {
        FButton->setFocusPolicy(Qt::StrongFocus);
        QObject::connect(FButton, &QPushButton::clicked, FButton,
                         [&Events] { Events.NativeClicked(); });
        FButton->show();
    }

    // The parent window normally outlives its buttons; should it go first, it takes them along.
    ~TQtButton() override { delete FButton.data(); }

    void SetBounds(const TNativeRect& Bounds) override { FButton->setGeometry(ToQRect(Bounds)); }
    void SetCaption(const std::string& Caption) override
    {
        FButton->setText(QString::fromUtf8(Caption));
    }
    void SetFont(const TNativeFont& Font) override { FButton->setFont(FontFor(Font)); }
    void SetFocus() override { FButton->setFocus(Qt::ActiveWindowFocusReason); }

private:
    QPointer<TPushButton> FButton;
};

class TFormWidget final : public TAccessibleWindow
{
public:
    explicit TFormWidget(TNativeFormEvents& Events) : FEvents(Events)
    {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        // The form paints every pixel of its client area itself, background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

    void SetClientAtLeast(const TNativeSize& Size) { FClientAtLeast = Size; }
    // The density the form was laid out for: that of the screen its stored frame is on.
    void SetLoadedDensity(const TNativeRect& Frame)
    {
        if (const QScreen* loaded = ScreenOf(Frame))
            FPixelsPerInch = QtPixelsPerInch(*loaded);
    }

    void SetFrameBounds(const TNativeRect& Frame)
    {
        FWantedFrame = Frame;
        FPlacementPending = true;
        Place(FrameMargins());
    }

    std::vector<TNativeAccessibleItem> AccessibleItems() const override
    {
        return FEvents.NativeAccessibleItems();
    }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QPainter painter(this);
        TQtCanvas canvas(painter);
        FEvents.NativePaint(canvas, FromQRect(Event->rect()));
    }

    void closeEvent(QCloseEvent* Event) override
    {
        // The layer decides, and hides the window itself.
        Event->ignore();
        FEvents.NativeCloseRequested();
    }

    void changeEvent(QEvent* Event) override
    {
        QWidget::changeEvent(Event);
        if (Event->type() == QEvent::ActivationChange && isActiveWindow())
            FEvents.NativeActivated();
    }

    void showEvent(QShowEvent* Event) override
    {
        QWidget::showEvent(Event);
        FollowDensity();
        FrameMayHaveChanged();
    }

    void moveEvent(QMoveEvent* Event) override
    {
        QWidget::moveEvent(Event);
        FrameMayHaveChanged();
    }

    void resizeEvent(QResizeEvent* Event) override
    {
        QWidget::resizeEvent(Event);
        FrameMayHaveChanged();
    }

private:
    QMargins FrameMargins() const
    {
        const QWindow* window = windowHandle();
        return window != nullptr ? window->frameMargins() : QMargins();
    }

    QScreen* ScreenOf(const TNativeRect& Frame) const
    {
        QScreen* found = QtScreenAt(Frame);
        return found != nullptr ? found : screen();
    }

    // The frame belongs to the window manager and its size is known only once the window is
    // managed; until then the client size is a guess that the first measurement corrects. The
    // frame grows where its client area would cut the controls off, never beyond the work area.
    void Place(const QMargins& Margins)
    {
        FPlacedWith = Margins;
        FPlacing = true;
        const QScreen* monitor = ScreenOf(FWantedFrame);
        const TNativeRect work =
            monitor != nullptr ? FromQRect(monitor->availableGeometry()) : TNativeRect{};
        const TNativeSize size =
            NativeFitFrame({{FWantedFrame.Width, FWantedFrame.Height}, FClientAtLeast},
                           {Margins.left() + Margins.right(), Margins.top() + Margins.bottom()},
                           {work.Width, work.Height});
        const TNativeRect frame = NativePlaceGrownFrame(FWantedFrame, size, work);
        move(frame.Left, frame.Top);
        resize(std::max(1, frame.Width - Margins.left() - Margins.right()),
               std::max(1, frame.Height - Margins.top() - Margins.bottom()));
        FPlacing = false;
    }

    // Qt says when the window has gone to another screen, and when a screen's logical density
    // changes (a Wayland output's scale, the desktop's font density); the form then lays itself
    // out again from its stored values, and the window keeps the client size it has (the
    // user's, or the one it grew to), grown where the controls would not fit. The stored size
    // is what it opened with, not what it goes back to.
    void FollowDensity()
    {
        QWindow* window = windowHandle();
        if (window == nullptr || FFollowing)
            return;
        FFollowing = true;
        QObject::connect(window, &QWindow::screenChanged, this, [this](QScreen* Screen) {
            WatchScreen(Screen);
            DensityMayHaveChanged();
        });
        WatchScreen(window->screen());
        DensityMayHaveChanged();
    }

    void WatchScreen(QScreen* Screen)
    {
        QObject::disconnect(FScreenDensity);
        if (Screen != nullptr)
            FScreenDensity = QObject::connect(Screen, &QScreen::logicalDotsPerInchChanged, this,
                                              [this] { DensityMayHaveChanged(); });
    }

    int CurrentPixelsPerInch() const
    {
        const QWindow* window = windowHandle();
        const QScreen* current = window != nullptr ? window->screen() : nullptr;
        return current != nullptr ? QtPixelsPerInch(*current) : FPixelsPerInch;
    }

    void DensityMayHaveChanged()
    {
        const int pixelsPerInch = CurrentPixelsPerInch();
        if (pixelsPerInch <= 0 || pixelsPerInch == FPixelsPerInch)
            return;
        FPixelsPerInch = pixelsPerInch;
        const TNativeFormFit fit = FEvents.NativeDensityChanged(pixelsPerInch);
        FClientAtLeast = fit.ClientAtLeast;
        if (windowState() != Qt::WindowNoState)
            return;
        const QMargins margins = FrameMargins();
        const QRect frame = frameGeometry();
        FWantedFrame = {frame.x(), frame.y(), width() + margins.left() + margins.right(),
                        height() + margins.top() + margins.bottom()};
        Place(margins);
        update();
    }

    void FrameMayHaveChanged()
    {
        if (FPlacing)
            return;
        if (FPlacementPending && isVisible() && windowState() == Qt::WindowNoState) {
            const QMargins margins = FrameMargins();
            if (margins != FPlacedWith)
                Place(margins);
            if (!margins.isNull())
                FPlacementPending = false;
        }
        FEvents.NativeFrameChanged(FromQRect(frameGeometry()));
    }

    TNativeFormEvents& FEvents;
    TNativeRect FWantedFrame;
    TNativeSize FClientAtLeast;
    QMargins FPlacedWith;
    QMetaObject::Connection FScreenDensity;
    int FPixelsPerInch = 0;
    bool FFollowing = false;
    bool FPlacementPending = false;
    bool FPlacing = false;
};

class TQtForm final : public TNativeForm
{
public:
    TQtForm(TNativeFormEvents& Events, const TNativeFormStart& Start)
        : FWidget(std::make_unique<TFormWidget>(Events))
    {
        // Qt makes the window itself only when it is first shown, with all of these.
        SetCaption(Start.Caption);
        FWidget->SetClientAtLeast(Start.ClientAtLeast);
        FWidget->SetLoadedDensity(Start.Frame);
        SetFrameBounds(Start.Frame);
        if (Start.Icon)
            FWidget->setWindowIcon(IconFromNative(*Start.Icon));
    }

    void SetFrameBounds(const TNativeRect& Frame) override { FWidget->SetFrameBounds(Frame); }
    void SetCaption(const std::string& Caption) override
    {
        FWidget->setWindowTitle(QString::fromUtf8(Caption));
    }
    void Show(TNativeShowState State) override
    {
        switch (State) {
        case TNativeShowState::Normal:
            FWidget->show();
            break;
        case TNativeShowState::Maximized:
            FWidget->showMaximized();
            break;
        case TNativeShowState::Minimized:
            FWidget->showMinimized();
            break;
        }
        // A window the window system refuses is only a warning to Qt, which then goes on
        // without it: nothing would ever appear, and nothing would say why.
        if (const QWindow* window = FWidget->windowHandle();
            window == nullptr || window->handle() == nullptr)
            throw EOSError(String(Messages::SUnkOSError));
        if (State == TNativeShowState::Minimized)
            return;
        FWidget->activateWindow();
    }
    void Hide() override { FWidget->hide(); }
    void Invalidate(const TNativeRect& Rect) override { FWidget->update(ToQRect(Rect)); }
    void Repaint(const TNativeRect& Rect) override { FWidget->repaint(ToQRect(Rect)); }
    void AccessibleItemChanged(int Index) override
    {
        AnnounceAccessibleItemChanged(*FWidget, Index);
    }
    std::unique_ptr<TNativeButton> CreateButton(TNativeButtonEvents& Events) override
    {
        return std::make_unique<TQtButton>(FWidget.get(), Events);
    }

private:
    std::unique_ptr<TFormWidget> FWidget;
};

} // namespace

QScreen* QtScreenAt(const TNativeRect& Frame)
{
    // Stored frames may be any 32-bit values.
    const auto middle = [](int Start, std::int64_t End) {
        return static_cast<int>((Start + End) / 2);
    };
    return QGuiApplication::screenAt(
        QPoint(middle(Frame.Left, Frame.Right()), middle(Frame.Top, Frame.Bottom())));
}

int QtPixelsPerInch(const QScreen& Screen)
{
    return static_cast<int>(std::lround(Screen.logicalDotsPerInch()));
}

std::unique_ptr<TNativeForm> CreateQtForm(TNativeFormEvents& Events, const TNativeFormStart& Start)
{
    return std::make_unique<TQtForm>(Events, Start);
}
