/*
 * Connects the layer to Qt: a session object prepares the process environment, creates the
 * application object and installs a driver that answers the layer's calls with Qt ones. The
 * environment and the message handler are set up before the application object, since Qt reads the
 * one and may report through the other while it starts. From then on the layer's requests for
 * forms, message loops, error boxes, densities and colors go through the driver. Teardown
 * withdraws the driver while Qt still exists.
 */
#include "QtDriver.hpp"

#include "NativeDriver.hpp"
#include "QtAccessibility.hpp"
#include "QtFonts.hpp"
#include "QtMessages.hpp"
#include "QtWindows.hpp"
#include "SystemColors.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class TQtDriver final : public TNativeDriver
{
public:
    std::unique_ptr<TNativeForm> CreateForm(TNativeFormEvents& Events,
                                            const TNativeFormStart& Start) override
    {
        return CreateQtForm(Events, Start);
    }

    void RunMessageLoop() override
    {
        // Loops may nest: the enclosing loop is remembered on the stack and put back afterwards,
        // so QuitMessageLoop reaches the innermost one, and a further quit, once that has
        // returned, ends the outer one.
        QEventLoop loop;
        QEventLoop* outer = FLoop;
        FLoop = &loop;
        loop.exec();
        FLoop = outer;
    }

    void QuitMessageLoop() override
    {
        if (FLoop != nullptr)
            FLoop->quit();
    }

    void Post(std::function<void()> Call) override
    {
        // The queued connection defers the call to the event loop of the application object's
        // thread, even when Post is called on that very thread, so it does not run inside the
        // caller.
        QMetaObject::invokeMethod(qApp, std::move(Call), Qt::QueuedConnection);
    }

    void ShowErrorBox(const std::string& Caption, const std::string& Text) override
    {
        // The box runs an event loop of its own, in which either widget may be destroyed; QPointer
        // then reads null and the restoring below skips it.
        const QPointer<QWidget> previousWindow = QApplication::activeWindow();
        const QPointer<QWidget> previousFocus = QApplication::focusWidget();
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(Caption), QString::fromUtf8(Text),
                        QMessageBox::Ok, previousWindow.data());
        // Without this Qt guesses the format, and a text that looks like markup would be rendered
        // as such.
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        if (previousWindow != nullptr && previousWindow->isVisible())
            previousWindow->activateWindow();
        if (previousFocus != nullptr)
            previousFocus->setFocus(Qt::ActiveWindowFocusReason);
    }

    void CancelMouseCapture() override
    {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    }

    int PixelsPerInch() override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? QtPixelsPerInch(*screen) : 96;
    }

    int PixelsPerInchAt(const TNativeRect& Frame) override
    {
        // The screen is the one under the frame's middle; when that point is on none, the primary
        // screen's density stands in.
        const QScreen* screen = QtScreenAt(Frame);
        return screen != nullptr ? QtPixelsPerInch(*screen) : PixelsPerInch();
    }

    int TextHeight(const TNativeFont& Font, const std::string& Text) override
    {
        return QFontMetrics(FontFor(Font))
            .size(Qt::TextSingleLine, QString::fromUtf8(Text))
            .height();
    }

    TNativeColor SystemColor(int Index) override
    {
        const QPalette palette = QGuiApplication::palette();
        // An index without a case below gets the window text color.
        QPalette::ColorRole role = QPalette::WindowText;
        switch (Index) {
        case SystemColorWindow:
            role = QPalette::Base;
            break;
        case SystemColorWindowText:
            role = QPalette::Text;
            break;
        case SystemColorBtnFace:
            role = QPalette::Button;
            break;
        case SystemColorBtnText:
            role = QPalette::ButtonText;
            break;
        default:
            break;
        }
        const QColor color = palette.color(QPalette::Active, role);
        return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                static_cast<std::uint8_t>(color.blue())};
    }

private:
    QEventLoop* FLoop = nullptr;
};

std::string BaseName(const char* Path)
{
    const std::string text = Path != nullptr ? Path : "";
    // "/usr/bin/tool" gives "tool"; a path without a slash is returned whole, and null gives an
    // empty name.
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Forms are laid out once, at load, from the screen's logical density; Qt must not scale
// them again on top of that.
void SwitchOffQtScaling()
{
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    ::unsetenv("QT_SCALE_FACTOR");
    ::unsetenv("QT_SCREEN_SCALE_FACTORS");
    ::unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
}

// A variable set to an empty string counts as not set.
bool IsSet(const char* Variable)
{
    const char* value = std::getenv(Variable);
    return value != nullptr && *value != '\0';
}

// On a Wayland desktop Qt would pick its Wayland platform, where no window may place itself and
// the form's stored place would be lost. Such desktops give X programs a display through
// XWayland, so X is taken whenever there is one; the user's own QT_QPA_PLATFORM stands.
void PreferX11WhereThereIsADisplay()
{
    if (!IsSet("QT_QPA_PLATFORM") && IsSet("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

} // namespace

TQtSession::TQtSession(int Argc, const char* const* Argv)
    : FProgramPath(Argc > 0 && Argv[0] != nullptr ? Argv[0] : "")
{
    if (Argc > 0) {
        FQtArgc = 1;
        FQtArgv[0] = FProgramPath.data();
    }
    SwitchOffQtScaling();
    PreferX11WhereThereIsADisplay();
    if (!FProgramPath.empty())
        SetQtMessageProgramName(BaseName(FProgramPath.c_str()));
    InstallQtMessageHandler();
    BeginQtStart();
    FApplication = std::make_unique<QApplication>(FQtArgc, FQtArgv);
    EndQtStart();

    // The application ends when its main form closes, not when Qt runs out of windows.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    FAccessibility = std::make_unique<TAccessibleWindowFactory>();
    FDriver = std::make_unique<TQtDriver>();
    InstallNativeDriver(FDriver.get());
}

TQtSession::~TQtSession()
{
    InstallNativeDriver(nullptr);
    FDriver.reset();
    FAccessibility.reset();
    FApplication.reset();
    // Message handling goes last, so what Qt reports while the application object is destroyed
    // still passes through it.
    RemoveQtMessageHandler();
}
