/*
 * Stores the message each layer exception carries and builds message texts. Format walks its
 * pattern once, taking arguments in order and leaving hex digits to UpperHex.
 */
#include "SysUtils.hpp"

#include <stdexcept>

Exception::Exception(std::string AMessage) : FMessage(std::move(AMessage)) {}

Exception::~Exception() = default;

namespace {

std::string UpperHex(long long Value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // Unsigned, so the remainder is a valid index and a negative value prints as its two's
    // complement: -1 gives sixteen Fs.
    auto remaining = static_cast<unsigned long long>(Value);
    std::string text;
    // Runs at least once, so 0 gives "0"; 31 yields F, then 1 in front of it, hence "1F".
    do {
        text.insert(text.begin(), digits[remaining % 16]);
        remaining /= 16;
    } while (remaining != 0);
    return text;
}

} // namespace

std::string Format(std::string_view Pattern, std::initializer_list<FormatArgument> Arguments)
{
    std::string result;
    auto next = Arguments.begin();
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        const char c = Pattern[i];
        // A percent sign ending the pattern has no kind after it and is copied as text.
        if (c != '%' || i + 1 == Pattern.size()) {
            result += c;
            continue;
        }
        const char kind = Pattern[++i];
        if (kind == '%') {
            result += '%';
            continue;
        }
        if (next == Arguments.end())
            throw std::logic_error("Format: too few arguments");
        const FormatArgument& argument = *next++;
        if (kind == 's' && std::holds_alternative<std::string_view>(argument))
            result += std::get<std::string_view>(argument);
        else if (kind == 'd' && std::holds_alternative<long long>(argument))
            result += std::to_string(std::get<long long>(argument));
        else if (kind == 'x' && std::holds_alternative<long long>(argument))
            result += UpperHex(std::get<long long>(argument));
        else
            throw std::logic_error("Format: placeholder does not match its argument");
    }
    // Arguments left over are ignored.
    return result;
}

void OutOfMemoryError()
{
    throw EOutOfMemory(String(Messages::SOutOfMemory));
}
