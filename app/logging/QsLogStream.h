#pragma once

#include <QDebug>
#include <QString>

#include <optional>
#include <type_traits>

namespace QsLogging {

// Integers, which the debug stream writes in decimal as its text stream does in the C locale.
// Character types are not among them: the debug stream writes those as characters.
template <typename T>
concept LogInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> && !std::is_same_v<T, char8_t> &&
    !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>;

// The items of one log statement, written into its line exactly as Qt's debug stream (QDebug,
// spacing and quoting on) writes them. The common items, C strings, plain printable QStrings,
// integers and booleans, are appended directly: a QDebug with its text stream costs more than the
// rest of a statement together. Every other item, and every item after a manipulator such as
// noquote(), goes through a QDebug made on the same line at that point, so the text is always the
// debug stream's own.
class LogStream
{
public:
    explicit LogStream(QString* line) : line(line) {}
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    LogStream& operator<<(const char* text);
    LogStream& operator<<(const QString& text);
    LogStream& operator<<(bool value);

    template <LogInteger T> LogStream& operator<<(T value)
    {
        if (debugStream)
            *debugStream << value;
        else if constexpr (std::is_signed_v<T>)
            appendSigned(static_cast<long long>(value));
        else
            appendUnsigned(static_cast<unsigned long long>(value));
        return *this;
    }

    // Anything else is the debug stream's to write.
    template <typename T>
    requires(!LogInteger<T>) LogStream& operator<<(const T& value)
    {
        debug() << value;
        return *this;
    }

    LogStream& noquote()
    {
        debug().noquote();
        return *this;
    }
    LogStream& quote()
    {
        debug().quote();
        return *this;
    }
    LogStream& nospace()
    {
        debug().nospace();
        return *this;
    }
    LogStream& space()
    {
        debug().space();
        return *this;
    }

    // The debug stream on the line, made on first use.
    QDebug& debug();
    // Lets the line go: the debug stream, if one was made, is done with it.
    void finish() { debugStream.reset(); }

private:
    void appendSigned(long long value);
    void appendUnsigned(unsigned long long value);

    QString* line;
    std::optional<QDebug> debugStream;
};

} // namespace QsLogging
