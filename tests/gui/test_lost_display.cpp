// The loss of the display reported by several of Qt's threads at the same moment, as the X11
// event reader and the main thread, or the Wayland event thread and the main thread, do when the
// window system goes away: the process ends with its one line, once, and NoDisplayExitCode.
// Each round runs in a child process of its own, since the handler ends the process it runs in.

#include "QtDriver.hpp"
#include "QtMessages.hpp"

#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* LostLine = "graylevel: lost the connection to the display\n";
// Enough rounds for the threads to meet inside the handler many times over; each takes a fork
// and a few threads, well under a millisecond of work.
constexpr int Rounds = 100;
constexpr auto ChildDeadline = std::chrono::seconds(30);

struct ChildEnd
{
    bool Exited = false;
    int ExitCode = -1;
    int Signal = 0;
    std::string Output; // standard error, whole
};

std::string Describe(const ChildEnd& End)
{
    std::string text = End.Exited ? "exit code " + std::to_string(End.ExitCode)
                                  : "signal " + std::to_string(End.Signal);
    return text + ", standard error \"" + End.Output + "\"";
}

// Runs Body in a forked child with its standard error captured; the child must end by itself.
// A child still running at the deadline is killed and reported as a failure of the test.
ChildEnd RunInChild(const std::function<void()>& Body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[1]);
        Body();
        // The body must not come back: the handler ends the process.
        ::_exit(100);
    }
    ::close(pipeEnds[1]);
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + ChildDeadline;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{pipeEnds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        end.Output.append(buffer, static_cast<size_t>(count));
    }
    ::close(pipeEnds[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        throw std::runtime_error("waited 30 s for the child to end; it still ran, having "
                                 "written \"" +
                                 end.Output + "\"");
    end.Exited = WIFEXITED(status);
    end.ExitCode = end.Exited ? WEXITSTATUS(status) : -1;
    end.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

// Starts one thread per message; all of them wait at the gate, then call the handler together.
// The calling thread reports last, as the main thread would.
[[noreturn]] void ReportTogether(const std::vector<std::pair<QtMsgType, QString>>& Messages)
{
    SetQtMessageProgramName("graylevel");
    std::atomic<int> waiting{static_cast<int>(Messages.size())};
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < Messages.size(); ++i)
        threads.emplace_back([&waiting, &Messages, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            HandleQtMessage(Messages[i].first, QMessageLogContext(), Messages[i].second);
        });
    waiting.fetch_sub(1);
    while (waiting.load() > 0) {
    }
    HandleQtMessage(Messages[0].first, QMessageLogContext(), Messages[0].second);
    // Only reached if the handler returned for a loss, which is the fault under test.
    for (std::thread& thread : threads)
        thread.join();
    ::_exit(101);
}

const QString X11Broke =
    QStringLiteral("The X11 connection broke (error 1). Did the X11 server die?");
const QString WaylandBroke =
    QStringLiteral("The Wayland connection broke. Did the Wayland compositor die?");

std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < Text.size();) {
        auto stop = Text.find('\n', start);
        if (stop == std::string::npos)
            stop = Text.size() - 1; // a last line without its end shows as such
        lines.push_back(Text.substr(start, stop + 1 - start));
        start = stop + 1;
    }
    return lines;
}

struct ReportRow
{
    const char* Name;
    std::vector<std::pair<QtMsgType, QString>> Messages;
    // The one line may be any of these, depending on which thread wins.
    std::vector<std::string> OneLineOf;
};

TEST(LostDisplayTest, ThreadsReportingTheLossTogetherGiveOneLineAndExitCodeTwo)
{
    const std::vector<ReportRow> rows = {
        {"X11: the event reader and the main thread",
         {{QtWarningMsg, X11Broke}, {QtWarningMsg, X11Broke}},
         {LostLine}},
        {"Wayland: the event thread and the main thread",
         {{QtFatalMsg, WaylandBroke}, {QtFatalMsg, WaylandBroke}},
         {LostLine}},
        {"four threads, both wordings",
         {{QtFatalMsg, WaylandBroke},
          {QtWarningMsg, X11Broke},
          {QtFatalMsg, WaylandBroke},
          {QtWarningMsg, X11Broke}},
         {LostLine}},
        {"a fatal message of another kind beside the loss",
         {{QtWarningMsg, X11Broke}, {QtFatalMsg, QStringLiteral("QXcbConnection: broken")}},
         {LostLine, "graylevel: the window system failed: QXcbConnection: broken\n"}},
    };
    for (const ReportRow& row : rows) {
        SCOPED_TRACE(row.Name);
        for (int round = 1; round <= Rounds; ++round) {
            const ChildEnd end = RunInChild([&row] { ReportTogether(row.Messages); });
            const bool oneLine = end.Exited && end.ExitCode == NoDisplayExitCode &&
                                 std::find(row.OneLineOf.begin(), row.OneLineOf.end(),
                                           end.Output) != row.OneLineOf.end();
            if (!oneLine) {
                ADD_FAILURE() << "round " << round << ": " << Describe(end);
                break;
            }
        }
    }
}

std::atomic<bool> firstHalfPrinted{false};
std::mutex printMutex;

// Prints a message in two writes with a pause between, so that a line written meanwhile by
// another thread lands in the middle of it. Messages do not cut each other, as with Qt's own
// printer.
void PrintInTwoHalves(QtMsgType, const QMessageLogContext&, const QString& Message)
{
    const std::lock_guard<std::mutex> lock(printMutex);
    const std::string text = Message.toStdString() + "\n";
    const std::size_t half = text.size() / 2;
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text.data(), half);
    firstHalfPrinted.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    written = ::write(STDERR_FILENO, text.data() + half, text.size() - half);
}

// A warning being printed when the loss is reported comes out whole, before the line; one that
// arrives after the line is not printed at all.
TEST(LostDisplayTest, AWarningBeingPrintedComesOutWholeBeforeTheLineAndNoneAfterIt)
{
    const std::string warning = "an unrelated warning from a thread of Qt's\n";
    const QString warningText = QString::fromStdString(warning).trimmed();
    for (int round = 1; round <= Rounds; ++round) {
        const ChildEnd end = RunInChild([&warningText] {
            SetQtMessageProgramName("graylevel");
            qInstallMessageHandler(PrintInTwoHalves);
            InstallQtMessageHandler();
            std::thread printer(
                [&] { HandleQtMessage(QtWarningMsg, QMessageLogContext(), warningText); });
            while (!firstHalfPrinted.load()) {
            }
            std::thread late([&] {
                // Whether it comes before the loss or after, it must not follow the line.
                HandleQtMessage(QtWarningMsg, QMessageLogContext(), warningText);
            });
            HandleQtMessage(QtWarningMsg, QMessageLogContext(), X11Broke);
            printer.join();
            late.join();
            ::_exit(101);
        });
        std::vector<std::string> lines = Lines(end.Output);
        const bool lineLast = !lines.empty() && lines.back() == LostLine;
        if (lineLast)
            lines.pop_back();
        const bool othersWhole = !lines.empty() && lines.size() <= 2 &&
                                 std::all_of(lines.begin(), lines.end(),
                                             [&](const auto& Line) { return Line == warning; });
        if (!end.Exited || end.ExitCode != NoDisplayExitCode || !lineLast || !othersWhole) {
            ADD_FAILURE() << "round " << round << ": " << Describe(end);
            break;
        }
    }
}

} // namespace
