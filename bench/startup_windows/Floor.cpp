// The floor for graylevel.exe's start-up: the same window made directly with Win32 and nothing
// else. A top-level window at the stored form's outer rectangle, the photograph read from its
// BMP file and painted at Image1's place, Image_temp's empty square, a push button with the focus;
// the process ends right after the first paint, as the benchmark copy of the program does.
// Built twice, with the program's manifest and without (CMakeLists.txt).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr UINT WM_FIRST_PAINT_DONE = WM_APP + 1;

struct Photograph
{
    BITMAPINFOHEADER Header{};
    std::vector<std::uint8_t> Bits;
};

Photograph picture;
bool painted = false;

// The photograph's rows as stored, read the way the program reads them: the 54-byte headers,
// then the pixel array at bfOffBits.
bool LoadPicture(const char* Path)
{
    std::ifstream file(Path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M')
        return false;
    std::uint32_t offset = 0;
    std::memcpy(&offset, &data[10], 4);
    std::memcpy(&picture.Header, &data[14], sizeof(BITMAPINFOHEADER));
    const std::size_t stride =
        (static_cast<std::size_t>(picture.Header.biWidth) * 24 + 31) / 32 * 4;
    const std::size_t size = stride * static_cast<std::size_t>(picture.Header.biHeight);
    if (picture.Header.biBitCount != 24 || offset > data.size() || data.size() - offset < size)
        return false;
    picture.Bits.assign(data.begin() + offset, data.begin() + offset + static_cast<long>(size));
    return true;
}

void Paint(HWND Window)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(Window, &paint);
    ::FillRect(dc, &paint.rcPaint, ::GetSysColorBrush(COLOR_BTNFACE));
    BITMAPINFO info{};
    info.bmiHeader = picture.Header;
    ::SetDIBitsToDevice(dc, 8, 168, 100, 100, 0, 0, 0, 100, picture.Bits.data(), &info,
                        DIB_RGB_COLORS);
    ::EndPaint(Window, &paint);
    if (!painted) {
        painted = true;
        ::PostMessageW(Window, WM_FIRST_PAINT_DONE, 0, 0);
    }
}

LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message) {
    case WM_PAINT:
        Paint(Window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_FIRST_PAINT_DONE:
        std::_Exit(0);
    default:
        return ::DefWindowProcW(Window, Message, WParam, LParam);
    }
}

} // namespace

int main()
{
    if (!LoadPicture(GRAYLEVEL_SOURCE_PICTURE))
        return 1;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = L"FloorWindow";
    if (::RegisterClassExW(&windowClass) == 0)
        return 1;
    HWND window =
        ::CreateWindowExW(0, L"FloorWindow", L"Form1", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 192,
                          114, 783, 540, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    HWND button = ::CreateWindowExW(0, L"BUTTON", L"Button1",
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 272, 184,
                                    75, 25, window, nullptr, instance, nullptr);
    ::SendMessageW(
        button, WM_SETFONT,
        reinterpret_cast<WPARAM>(::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                               DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Sans Serif")),
        FALSE);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetFocus(button);
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
