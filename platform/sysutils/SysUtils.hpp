#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using String = std::string;

// Base of every failure the layer and the program raise. The message is fixed at construction;
// the error box shows it as it stands (plus the full stop rule applied there).
class Exception : public std::exception
{
public:
    explicit Exception(std::string AMessage);
    ~Exception() override;

    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

    // The most derived class name, as the original platform reports it in diagnostics.
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string FMessage;
};

#define GRAYLEVEL_DECLARE_EXCEPTION(Name, Base)                                                    \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const noexcept override { return #Name; }                          \
    }

// EAbort is the silent exception: the application reports it with no box at all.
GRAYLEVEL_DECLARE_EXCEPTION(EAbort, Exception);
GRAYLEVEL_DECLARE_EXCEPTION(EOutOfMemory, Exception);
GRAYLEVEL_DECLARE_EXCEPTION(EExternalException, Exception);
GRAYLEVEL_DECLARE_EXCEPTION(EOSError, Exception);
GRAYLEVEL_DECLARE_EXCEPTION(EConvertError, Exception);
GRAYLEVEL_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
GRAYLEVEL_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
GRAYLEVEL_DECLARE_EXCEPTION(EOutOfResources, Exception);
GRAYLEVEL_DECLARE_EXCEPTION(EStreamError, Exception);
GRAYLEVEL_DECLARE_EXCEPTION(EFCreateError, EStreamError);
GRAYLEVEL_DECLARE_EXCEPTION(EFilerError, EStreamError);
GRAYLEVEL_DECLARE_EXCEPTION(EReadError, EFilerError);
GRAYLEVEL_DECLARE_EXCEPTION(EWriteError, EFilerError);
GRAYLEVEL_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
GRAYLEVEL_DECLARE_EXCEPTION(EResNotFound, Exception);

#undef GRAYLEVEL_DECLARE_EXCEPTION

// The fixed texts of the layer. "%s" and "%d" are filled by Format, in order.
namespace Messages {
inline constexpr std::string_view SOutOfMemory = "Out of memory";
inline constexpr std::string_view SOutOfResources = "Out of system resources";
inline constexpr std::string_view SInvalidBitmap = "Bitmap image is not valid";
inline constexpr std::string_view SInvalidIcon = "Icon %s is not a valid 32 x 32, 16-colour icon";
inline constexpr std::string_view SScanLine = "Scan line index out of range";
inline constexpr std::string_view SFCreateError = "Cannot create file %s";
inline constexpr std::string_view SReadError = "Stream read error";
inline constexpr std::string_view SWriteError = "Stream write error";
inline constexpr std::string_view SResNotFound = "Resource %s not found";
inline constexpr std::string_view SInvalidImage = "Invalid stream format";
inline constexpr std::string_view SClassNotFound = "Class %s not found";
inline constexpr std::string_view SReadingProperty = "Error reading %s%s%s: %s";
inline constexpr std::string_view SUnknownProperty = "Property %s does not exist";
inline constexpr std::string_view SInvalidPropertyValue = "Invalid property value";
inline constexpr std::string_view SInvalidPropertyPath = "Invalid property path";
inline constexpr std::string_view SOSError = "System Error.  Code: %d.\r\n%s";
inline constexpr std::string_view SUnkOSError = "A call to an OS function failed";
inline constexpr std::string_view SExternalException = "External exception %x";
inline constexpr std::string_view SAssignError = "Cannot assign";
} // namespace Messages

using FormatArgument = std::variant<std::string_view, long long>;

// Fills "%s", "%d" and "%x" (upper-case hex) from left to right; "%%" is a literal percent sign.
// A placeholder without an argument, or an argument of the wrong kind, is a programming error
// and raises std::logic_error rather than printing garbage.
std::string Format(std::string_view Pattern, std::initializer_list<FormatArgument> Arguments);

// The layer's own requests for memory fail as the platform's do: EOutOfMemory with SOutOfMemory,
// which the error box shows for what it is. Only what the application allocates itself
// (AllocMem's scratch buffer among it) fails as std::bad_alloc.
[[noreturn]] void OutOfMemoryError();

// Makes one request of the layer for memory; a refusal becomes OutOfMemoryError. The layer asks
// through here wherever it allocates (TObject::operator new, TLayerAllocator, the byte buffers its
// streams hand out), so that no method of the layer has to translate std::bad_alloc itself.
template <typename TRequest> decltype(auto) LayerRequest(TRequest&& Request)
{
    try {
        return std::forward<TRequest>(Request)();
    } catch (const std::bad_alloc&) {
        OutOfMemoryError();
    }
}

// For the layer's containers: the heap's memory, refused as EOutOfMemory.
template <typename T> class TLayerAllocator
{
public:
    using value_type = T;

    TLayerAllocator() noexcept = default;
    template <typename U> TLayerAllocator(const TLayerAllocator<U>& /*Other*/) noexcept {}

    T* allocate(std::size_t Count)
    {
        return LayerRequest([Count] { return std::allocator<T>().allocate(Count); });
    }
    void deallocate(T* Memory, std::size_t Count) noexcept
    {
        std::allocator<T>().deallocate(Memory, Count);
    }

    template <typename U> bool operator==(const TLayerAllocator<U>& /*Other*/) const noexcept
    {
        return true;
    }
};

template <typename T> using TLayerVector = std::vector<T, TLayerAllocator<T>>;

// The code the platform reports for a thrown object that is not an Exception.
inline constexpr long long ExternalExceptionCode = 0xEEFFACE;

// Zero-filled scratch memory released by its owner on every path. Allocation goes through the
// layer so that tests can make it fail (std::bad_alloc, as a real exhaustion would).
using TZeroedBytes = std::unique_ptr<BYTE[]>;
TZeroedBytes AllocMem(std::size_t Size);
