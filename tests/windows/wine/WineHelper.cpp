// What the end-to-end tests under Wine need from inside Wine's own world, where xdotool cannot
// reach: starting a program with a show command, giving a window a system command, and the
// places of a window's child controls. Test builds only.
//
//   graylevel_wine_helper start SHOW PROGRAM [ARGUMENTS...]   runs PROGRAM with the show command
//                                                             SHOW; exits with its exit code
//   graylevel_wine_helper open SHORTCUT                       opens SHORTCUT as the Start menu
//                                                             does; exits with the exit code of
//                                                             the program it starts
//   graylevel_wine_helper syscommand TITLE minimize|restore   WM_SYSCOMMAND to the top-level
//                                                             window TITLE
//   graylevel_wine_helper restore TITLE                       ShowWindow(SW_RESTORE) of the
//                                                             top-level window TITLE
//   graylevel_wine_helper controls TITLE                      "caption left top width height"
//                                                             per child window, client coordinates
//   graylevel_wine_helper focus TITLE                         "active CAPTION", "focus CAPTION"
//                                                             of the window TITLE's thread,
//                                                             "foreground CAPTION" of the system
//   graylevel_wine_helper measure FACE HEIGHT STORED_DPI      the layer's measure of "0"
//                                                             (FontProbe.cpp)

#include "FontProbe.hpp"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fputs("usage: graylevel_wine_helper start SHOW PROGRAM [ARGUMENTS...] | open SHORTCUT | "
               "syscommand TITLE "
               "minimize|restore | restore TITLE | controls TITLE | focus TITLE | measure FACE "
               "HEIGHT STORED_DPI\n",
               stderr);
    return 2;
}

std::string Narrow(const std::wstring& Text)
{
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

// One argument in the form CommandLineToArgvW reads back unchanged.
std::wstring Quoted(const std::wstring& Argument)
{
    if (!Argument.empty() && Argument.find_first_of(L" \t\"") == std::wstring::npos)
        return Argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : Argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Waits for a process to end and closes its handle; its exit code.
int ExitCodeOnceEnded(HANDLE Process)
{
    ::WaitForSingleObject(Process, INFINITE);
    DWORD code = 125;
    ::GetExitCodeProcess(Process, &code);
    ::CloseHandle(Process);
    return static_cast<int>(code);
}

int Start(int ShowCommand, const std::vector<std::wstring>& Command)
{
    std::wstring line;
    for (const std::wstring& argument : Command)
        line += (line.empty() ? L"" : L" ") + Quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(ShowCommand);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        std::fprintf(stderr, "CreateProcess failed: %lu\n", ::GetLastError());
        return 125;
    }
    ::CloseHandle(process.hThread);
    return ExitCodeOnceEnded(process.hProcess);
}

// The program a shortcut names, as the shell resolves it.
std::wstring ShortcutTarget(const std::wstring& Shortcut)
{
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return {};
    const std::unique_ptr<IShellLinkW, void (*)(IShellLinkW*)> linkOwner(
        link, [](IShellLinkW* Link) { Link->Release(); });
    IPersistFile* file = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        return {};
    const HRESULT loaded = file->Load(Shortcut.c_str(), STGM_READ);
    file->Release();
    wchar_t target[MAX_PATH]{};
    if (FAILED(loaded) || FAILED(link->GetPath(target, MAX_PATH, nullptr, 0)))
        return {};
    return target;
}

// A running process whose image is Program, opened to be waited for; null when there is none.
HANDLE ProcessRunning(const std::wstring& Program)
{
    const std::unique_ptr<void, decltype(&::CloseHandle)> snapshot(
        ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), &::CloseHandle);
    if (snapshot.get() == INVALID_HANDLE_VALUE)
        return nullptr;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                       entry.th32ProcessID);
        if (process == nullptr)
            continue;
        wchar_t image[MAX_PATH]{};
        DWORD length = MAX_PATH;
        if (::QueryFullProcessImageNameW(process, 0, image, &length) &&
            ::CompareStringOrdinal(image, -1, Program.c_str(), -1, TRUE) == CSTR_EQUAL)
            return process;
        ::CloseHandle(process);
    }
    return nullptr;
}

// ShellExecuteEx need not hand back the process it starts ("in some cases ... no handle will be
// returned"), and Wine 10 hands back none for a shortcut. The program is then found by the
// shortcut's target.
int OpenAndWait(const std::wstring& Shortcut)
{
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
        return 125;
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof(open);
    open.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    open.lpVerb = L"open";
    open.lpFile = Shortcut.c_str();
    open.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&open)) {
        std::fprintf(stderr, "ShellExecuteEx failed: %lu\n", ::GetLastError());
        return 125;
    }
    HANDLE process = open.hProcess;
    if (process == nullptr) {
        const std::wstring target = ShortcutTarget(Shortcut);
        std::fprintf(stderr, "the shell handed back no process; waiting for %s\n",
                     Narrow(target).c_str());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!target.empty() && (process = ProcessRunning(target)) == nullptr &&
               std::chrono::steady_clock::now() < deadline)
            ::Sleep(50);
        if (process == nullptr) {
            std::fprintf(stderr, "no process of %s within 60 s\n", Narrow(target).c_str());
            return 125;
        }
    }
    return ExitCodeOnceEnded(process);
}

int SystemCommand(const std::wstring& Title, const std::wstring& Command)
{
    if (Command != L"minimize" && Command != L"restore")
        return Usage();
    HWND window = ::FindWindowW(nullptr, Title.c_str());
    if (window == nullptr) {
        std::fprintf(stderr, "no window \"%s\"\n", Narrow(Title).c_str());
        return 1;
    }
    const WPARAM command = Command == L"minimize" ? SC_MINIMIZE : SC_RESTORE;
    return ::PostMessageW(window, WM_SYSCOMMAND, command, 0) ? 0 : 1;
}

// ShowWindow from another program, as UI Automation and some of the shell's paths restore a
// window.
int ShowRestored(const std::wstring& Title)
{
    HWND window = ::FindWindowW(nullptr, Title.c_str());
    if (window == nullptr) {
        std::fprintf(stderr, "no window \"%s\"\n", Narrow(Title).c_str());
        return 1;
    }
    ::ShowWindow(window, SW_RESTORE);
    return 0;
}

BOOL CALLBACK PrintChild(HWND Child, LPARAM Parent)
{
    wchar_t caption[256]{};
    ::GetWindowTextW(Child, caption, 256);
    RECT rect{};
    ::GetWindowRect(Child, &rect);
    ::MapWindowPoints(nullptr, reinterpret_cast<HWND>(Parent), reinterpret_cast<POINT*>(&rect), 2);
    std::printf("%s %ld %ld %ld %ld\n", Narrow(caption).c_str(), rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top);
    return TRUE;
}

std::string Caption(HWND Window)
{
    if (Window == nullptr)
        return "(none)";
    wchar_t caption[256]{};
    ::GetWindowTextW(Window, caption, 256);
    return Narrow(caption);
}

int Focus(const std::wstring& Title)
{
    HWND window = ::FindWindowW(nullptr, Title.c_str());
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    if (window == nullptr ||
        !::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread)) {
        std::fprintf(stderr, "no window \"%s\"\n", Narrow(Title).c_str());
        return 1;
    }
    std::printf("active %s\nfocus %s\nforeground %s\n", Caption(thread.hwndActive).c_str(),
                Caption(thread.hwndFocus).c_str(), Caption(::GetForegroundWindow()).c_str());
    return 0;
}

int Controls(const std::wstring& Title)
{
    HWND window = ::FindWindowW(nullptr, Title.c_str());
    if (window == nullptr) {
        std::fprintf(stderr, "no window \"%s\"\n", Narrow(Title).c_str());
        return 1;
    }
    ::EnumChildWindows(window, &PrintChild, reinterpret_cast<LPARAM>(window));
    return 0;
}

} // namespace

int main()
{
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> arguments(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    if (!arguments)
        return Usage();
    const std::vector<std::wstring> words(arguments.get() + 1, arguments.get() + count);
    if (words.size() >= 3 && words[0] == L"start")
        return Start(std::stoi(words[1]), {words.begin() + 2, words.end()});
    if (words.size() == 2 && words[0] == L"open")
        return OpenAndWait(words[1]);
    if (words.size() == 3 && words[0] == L"syscommand")
        return SystemCommand(words[1], words[2]);
    if (words.size() == 2 && words[0] == L"restore")
        return ShowRestored(words[1]);
    if (words.size() == 2 && words[0] == L"controls")
        return Controls(words[1]);
    if (words.size() == 2 && words[0] == L"focus")
        return Focus(words[1]);
    if (words.size() == 4 && words[0] == L"measure")
        return MeasureZeroHeight(Narrow(words[1]), std::stoi(words[2]), std::stoi(words[3]));
    return Usage();
}
