#include "Forms.hpp"
#include "Icon.hpp"
#include "Module.hpp"

#include <cstdio>
#include <exception>

TApplication* Application = nullptr;
int CmdShow = ShowCommandDefault;

namespace {

constexpr std::size_t MaxTitleLength = 255;
constexpr std::string_view MainIconName = "MAINICON";

bool IsUtf8Continuation(char C)
{
    return (static_cast<unsigned char>(C) & 0xC0) == 0x80;
}

} // namespace

String ErrorBoxText(const String& Message)
{
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        return Message + '.';
    return Message;
}

String TitleFromFileName(std::string_view FileName)
{
    std::string_view name = FileName;
    for (std::size_t i = name.size(); i > 0; --i)
        if (IsPathDelimiter(name[i - 1])) {
            name.remove_prefix(i);
            break;
        }
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    if (name.size() > MaxTitleLength) {
        // Cut before a character, never through the middle of one.
        std::size_t end = MaxTitleLength;
        while (end > 0 && IsUtf8Continuation(name[end]))
            --end;
        name = name.substr(0, end);
    }
    String title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        if (title[i] >= 'A' && title[i] <= 'Z')
            title[i] = static_cast<char>(title[i] - 'A' + 'a');
    return title;
}

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), FTitle(TitleFromFileName(ExecutableFileName()))
{
}

TApplication::~TApplication()
{
    // The forms go while the application is still whole: they tell it as they leave.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
}

void TApplication::FormCreated(TForm* Form) noexcept
{
    if (FMainForm == nullptr)
        FMainForm = Form;
}

void TApplication::FormDestroyed(TForm* Form) noexcept
{
    if (FMainForm == Form)
        FMainForm = nullptr;
}

void TApplication::Run()
{
    if (FMainForm == nullptr)
        return;
    if (CmdShow == ShowCommandMaximized)
        FMainForm->SetWindowState(TNativeShowState::Maximized);
    else if (CmdShow == ShowCommandMinimizedInactive)
        FMainForm->SetWindowState(TNativeShowState::Minimized);
    FMainForm->Show();
    if (FTerminated)
        return;
    FRunning = true;
    struct TRunningReset
    {
        bool& Running;
        ~TRunningReset() { Running = false; }
    } reset{FRunning};
    NativeDriver()->RunMessageLoop();
}

void TApplication::Terminate()
{
    FTerminated = true;
    if (FRunning)
        NativeDriver()->QuitMessageLoop();
}

const TIconImage& TApplication::Icon()
{
    if (!FIcon)
        FIcon = std::make_unique<TIconImage>(LoadIconResource(MainIconName));
    return *FIcon;
}

void TApplication::HandleException(TObject* /*Sender*/)
{
    if (TNativeDriver* driver = NativeDriver())
        driver->CancelMouseCapture();
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    try {
        std::rethrow_exception(current);
    } catch (EAbort&) {
        // Raised on purpose to end an operation without a word.
    } catch (Exception& exception) {
        ShowException(&exception);
    } catch (...) {
        EExternalException external(Format(Messages::SExternalException, {ExternalExceptionCode}));
        ShowException(&external);
    }
}

void TApplication::ShowException(Exception* E)
{
    const String text = ErrorBoxText(E->Message());
    if (TNativeDriver* driver = NativeDriver())
        driver->ShowErrorBox(FTitle, text);
    else
        std::fprintf(stderr, "%s: %s\n", FTitle.c_str(), text.c_str());
}

namespace {

// The report's last resort when even the error box could not be made: a fixed line, which
// needs no memory.
void ReportUnreportableFailure() noexcept
{
    std::fputs("An error occurred that could not be shown.\n", stderr);
}

void ReportToStandardError()
{
    try {
        throw;
    } catch (const Exception& exception) {
        std::fprintf(stderr, "%s\n", ErrorBoxText(exception.Message()).c_str());
    } catch (...) {
        std::fprintf(
            stderr, "%s\n",
            ErrorBoxText(Format(Messages::SExternalException, {ExternalExceptionCode})).c_str());
    }
}

// The exception being handled, reported as the application reports it, or, without an
// application, on standard error. Only ever called from a catch block, so there is an exception
// to look at.
void ReportCurrentException(TObject* Sender)
{
    if (Application != nullptr)
        Application->HandleException(Sender);
    else
        ReportToStandardError();
}

} // namespace

void HandleEventException(TObject* Sender) noexcept
{
    try {
        ReportCurrentException(Sender);
    } catch (...) {
        // Making the box failed (memory ran out, the window system refused it): that failure
        // is what the user is told now, in the same box when it can be made this time.
        try {
            ReportCurrentException(Sender);
        } catch (...) {
            ReportUnreportableFailure();
        }
    }
}
