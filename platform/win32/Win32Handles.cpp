/*
 * Turns refusals by the window system into the layer's exceptions and carries text between UTF-8
 * and UTF-16. The constructors and CreateNativeFont test a new handle at once, so an object that
 * reaches the caller holds one. Widening raises when the system's conversion fails, while
 * narrowing returns an empty string: RaiseLastWin32Error narrows the system's message itself and
 * would otherwise call itself again.
 */
#include "Win32Handles.hpp"

#include "NativeDriver.hpp"
#include "Win32LayerBridge.hpp"

#include <climits>
#include <cwchar>

TScreenDC::TScreenDC() : THeld(::GetDC(nullptr))
{
    // A throw here still destroys the base, whose Free ignores the null handle.
    if (Get() == nullptr)
        RaiseOutOfResources();
}

TMemoryDC::TMemoryDC() : THeld(::CreateCompatibleDC(nullptr))
{
    if (Get() == nullptr)
        RaiseOutOfResources();
}

std::wstring WideFromUtf8(std::string_view Text)
{
    // The conversion call reports a zero length as an error, so empty text must return before it.
    if (Text.empty())
        return {};
    // The system counts in int; a larger size would not survive the cast below.
    if (Text.size() > static_cast<std::size_t>(INT_MAX))
        RaiseOutOfResources();
    const int size = static_cast<int>(Text.size());
    // Without a buffer the call only measures. The explicit size leaves out a terminator: the two
    // bytes of "é" give length 1.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, nullptr, 0);
    if (length <= 0)
        RaiseLastWin32Error();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, wide.data(), length) != length)
        RaiseLastWin32Error();
    return wide;
}

std::string Utf8FromWide(std::wstring_view Text)
{
    if (Text.empty())
        return {};
    if (Text.size() > static_cast<std::size_t>(INT_MAX))
        RaiseOutOfResources();
    const int size = static_cast<int>(Text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, Text.data(), size, text.data(), length, nullptr,
                              nullptr) != length)
        return {};
    return text;
}

void RaiseLastWin32Error()
{
    // Read first, before another call can overwrite it.
    const DWORD code = ::GetLastError();
    if (code == ERROR_SUCCESS)
        RaiseOutOfResources();
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // The system allocated the buffer; this owner frees it even though RaiseOSError leaves by
    // throwing.
    const std::unique_ptr<wchar_t, decltype(&::LocalFree)> owned(buffer, &::LocalFree);
    std::wstring_view text(buffer != nullptr ? buffer : L"", buffer != nullptr ? length : 0);
    // The system's texts end in a line break, which the error box adds no full stop after.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.remove_suffix(1);
    RaiseOSError(static_cast<long long>(code), Utf8FromWide(text));
}

TFontHandle CreateNativeFont(const TNativeFont& Font)
{
    LOGFONTW description{};
    // Negative: the character height without internal leading; positive: the whole cell;
    // zero: the default. The layer's numbers mean what GDI's mean.
    description.lfHeight = Font.Height;
    description.lfWeight = Font.Bold ? FW_BOLD : FW_NORMAL;
    description.lfItalic = Font.Italic ? TRUE : FALSE;
    description.lfUnderline = Font.Underline ? TRUE : FALSE;
    description.lfStrikeOut = Font.StrikeOut ? TRUE : FALSE;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfOutPrecision = OUT_DEFAULT_PRECIS;
    description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    description.lfQuality = DEFAULT_QUALITY;
    description.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // With LF_FACESIZE at 32, 31 UTF-16 units and the terminator just fit; 32 units leave
    // lfFaceName empty from the initialisation.
    const std::wstring face = WideFromUtf8(Font.Name);
    // A face name longer than GDI keeps matches nothing; the default face stands in for it.
    if (face.size() < LF_FACESIZE)
        std::wmemcpy(description.lfFaceName, face.c_str(), face.size() + 1);
    TFontHandle font(::CreateFontIndirectW(&description));
    if (!font)
        RaiseOutOfResources();
    return font;
}
