#include "QtDriver.hpp"

#include "NativeDriver.hpp"
#include "QtAccessibility.hpp"
#include "QtFonts.hpp"
#include "QtWindows.hpp"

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
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class TQtDriver final : public TNativeDriver
{
public:
    std::unique_ptr<TNativeForm> CreateForm(TNativeFormEvents& Events) override
    {
        return CreateQtForm(Events);
    }

    void RunMessageLoop() override
    {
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
        QMetaObject::invokeMethod(qApp, std::move(Call), Qt::QueuedConnection);
    }

    void ShowErrorBox(const std::string& Caption, const std::string& Text) override
    {
        const QPointer<QWidget> previousWindow = QApplication::activeWindow();
        const QPointer<QWidget> previousFocus = QApplication::focusWidget();
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(Caption), QString::fromUtf8(Text),
                        QMessageBox::Ok, previousWindow.data());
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
        return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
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
        QPalette::ColorRole role = QPalette::WindowText;
        switch (Index) {
        case 5: // clWindow
            role = QPalette::Base;
            break;
        case 8: // clWindowText
            role = QPalette::Text;
            break;
        case 15: // clBtnFace
            role = QPalette::Button;
            break;
        case 18: // clBtnText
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

// What the message handler needs; set before QApplication exists and kept until it is gone.
struct TMessageState
{
    std::string ProgramName = "graylevel";
    bool Starting = false;
    std::vector<std::string> HeldBack;
    QtMessageHandler Previous = nullptr;
};
TMessageState messageState;

std::string BaseName(const char* path)
{
    const std::string text = path != nullptr ? path : "";
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

[[noreturn]] void EndWithLine(const std::string& text)
{
    const std::string line = messageState.ProgramName + ": " + text + "\n";
    // Nothing of Qt or the C library's buffered streams may run any more: the window system
    // is gone, and a normal exit would tear down windows that need it.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(NoDisplayExitCode);
}

std::string NoDisplayText()
{
    if (const char* platform = std::getenv("QT_QPA_PLATFORM");
        platform != nullptr && *platform != '\0' && std::string(platform) != "xcb")
        return std::string("cannot start the window system \"") + platform + "\"";
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        if (const char* wayland = std::getenv("WAYLAND_DISPLAY");
            wayland != nullptr && *wayland != '\0')
            return std::string("cannot connect to the Wayland display \"") + wayland +
                   "\", and DISPLAY is not set";
        return "cannot open a display: DISPLAY is not set";
    }
    return std::string("cannot open the display \"") + display + "\"";
}

void HandleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        if (message.startsWith(QLatin1String("The Wayland connection broke")))
            EndWithLine("lost the connection to the display");
        if (messageState.Starting)
            EndWithLine(NoDisplayText());
        EndWithLine("the window system failed: " +
                    message.section(QLatin1Char('\n'), 0, 0).toStdString());
    }
    // Qt reports a broken X connection as a warning and then calls exit(), which would run
    // the program's teardown against a display that is no longer there. A compositor that
    // went away is the same loss for the user, whatever Qt's wording around it.
    if (message.startsWith(QLatin1String("The X11 connection broke")) ||
        message.startsWith(QLatin1String("The Wayland connection broke")))
        EndWithLine("lost the connection to the display");
    // Warnings from a start that then fails would bury the one line that explains it.
    if (messageState.Starting) {
        messageState.HeldBack.push_back(qFormatLogMessage(type, context, message).toStdString());
        return;
    }
    if (messageState.Previous != nullptr)
        messageState.Previous(type, context, message);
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

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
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

TQtSession::TQtSession(int argc, const char* const* argv)
    : FProgramPath(argc > 0 && argv[0] != nullptr ? argv[0] : "")
{
    if (argc > 0) {
        FQtArgc = 1;
        FQtArgv[0] = FProgramPath.data();
    }
    SwitchOffQtScaling();
    PreferX11WhereThereIsADisplay();
    if (!FProgramPath.empty())
        messageState.ProgramName = BaseName(FProgramPath.c_str());
    messageState.Previous = qInstallMessageHandler(HandleQtMessage);
    messageState.Starting = true;
    FApplication = std::make_unique<QApplication>(FQtArgc, FQtArgv);
    messageState.Starting = false;
    for (const std::string& held : messageState.HeldBack)
        std::fprintf(stderr, "%s\n", held.c_str());
    messageState.HeldBack.clear();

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
    qInstallMessageHandler(messageState.Previous);
}
