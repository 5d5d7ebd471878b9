#include "QtMessages.hpp"

#include "QtDriver.hpp"

#include <QString>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sched.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string programName = "graylevel";
std::atomic<QtMessageHandler> previousHandler{nullptr};

// Set once, by the thread that writes the line; from then on nothing else is printed.
std::atomic<bool> ending{false};
// Messages being printed right now. The line waits for them, so that no message comes out
// after it or through the middle of it; a message that starts once the line is decided is
// not printed at all. With sequentially consistent order on both, the thread ending the process
// and a printing thread cannot both miss each other.
std::atomic<int> printing{0};

// Whether Qt is still connecting to the window system; the held-back warnings share the mutex
// with the flag, so that none is added after EndQtStart has taken them.
std::atomic<bool> starting{false};
std::mutex heldBackMutex;
std::vector<std::string> heldBack;

// The thread that writes the line ends the process; every other one stops here until then.
[[noreturn]] void WaitForTheEnd()
{
    for (;;)
        ::pause();
}

// Writes every byte or as many as standard error takes: a short write to a pipe continues.
void WriteAll(iovec* Parts, int Count)
{
    while (Count > 0) {
        ssize_t written = ::writev(STDERR_FILENO, Parts, Count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        while (Count > 0 && static_cast<size_t>(written) >= Parts->iov_len) {
            written -= static_cast<ssize_t>(Parts->iov_len);
            ++Parts;
            --Count;
        }
        if (Count > 0) {
            Parts->iov_base = static_cast<char*>(Parts->iov_base) + written;
            Parts->iov_len -= static_cast<size_t>(written);
        }
    }
}

// Runs Print unless the process is ending, in which case the thread waits for the end.
template <typename TPrint> void PrintUnlessEnding(TPrint&& Print)
{
    printing.fetch_add(1);
    if (ending.load()) {
        printing.fetch_sub(1);
        WaitForTheEnd();
    }
    std::forward<TPrint>(Print)();
    printing.fetch_sub(1);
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

// Qt's words for a connection to the display that broke under a running program: a warning
// followed by exit() on X11, a fatal message on Wayland.
bool ReportsALostConnection(const QString& Message)
{
    return Message.startsWith(QLatin1String("The X11 connection broke")) ||
           Message.startsWith(QLatin1String("The Wayland connection broke"));
}

} // namespace

void SetQtMessageProgramName(std::string_view Name)
{
    programName = Name;
}

void InstallQtMessageHandler()
{
    // Qt publishes the new handler with release order, so every thread that calls it also sees
    // the previous one.
    previousHandler.store(nullptr);
    previousHandler.store(qInstallMessageHandler(HandleQtMessage));
}

void RemoveQtMessageHandler()
{
    qInstallMessageHandler(previousHandler.exchange(nullptr));
}

void BeginQtStart()
{
    const std::lock_guard<std::mutex> lock(heldBackMutex);
    starting.store(true);
}

void EndQtStart()
{
    std::vector<std::string> released;
    {
        const std::lock_guard<std::mutex> lock(heldBackMutex);
        starting.store(false);
        released.swap(heldBack);
    }
    PrintUnlessEnding([&released] {
        for (const std::string& message : released)
            std::fprintf(stderr, "%s\n", message.c_str());
    });
}

void HandleQtMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (ending.load())
        WaitForTheEnd();
    // Qt reports a broken X connection as a warning and then calls exit(), which would run the
    // program's teardown against a display that is no longer there. A compositor that went
    // away is the same loss for the user, whatever Qt's wording around it.
    if (ReportsALostConnection(Message))
        EndWithLine("lost the connection to the display");
    if (Type == QtFatalMsg) {
        if (starting.load())
            EndWithLine(NoDisplayText());
        EndWithLine("the window system failed: " +
                    Message.section(QLatin1Char('\n'), 0, 0).toStdString());
    }
    if (starting.load()) {
        std::string text = qFormatLogMessage(Type, Context, Message).toStdString();
        const std::lock_guard<std::mutex> lock(heldBackMutex);
        if (starting.load()) {
            heldBack.push_back(std::move(text));
            return;
        }
    }
    if (const QtMessageHandler previous = previousHandler.load(); previous != nullptr)
        PrintUnlessEnding([&] { previous(Type, Context, Message); });
}

[[noreturn]] void EndWithLine(std::string_view Text)
{
    if (ending.exchange(true))
        WaitForTheEnd();
    while (printing.load() > 0)
        ::sched_yield();
    static const char separator[] = ": ";
    static const char newline[] = "\n";
    iovec parts[] = {
        {programName.data(), programName.size()},
        {const_cast<char*>(separator), sizeof separator - 1},
        {const_cast<char*>(Text.data()), Text.size()},
        {const_cast<char*>(newline), sizeof newline - 1},
    };
    WriteAll(parts, 4);
    ::_exit(NoDisplayExitCode);
}
