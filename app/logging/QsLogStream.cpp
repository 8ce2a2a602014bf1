#include "QsLogStream.h"

#include <QLatin1StringView>

#include <cstring>

namespace QsLogging {

namespace {
bool isPlainAscii(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// Characters the debug stream writes inside its quotes unchanged: printable ASCII other than the
// quote and the backslash, which it escapes.
bool needsNoEscape(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x7f || u == u'"' || u == u'\\')
            return false;
    }
    return true;
}
} // namespace

QDebug& LogStream::debug()
{
    if (!debugStream)
        debugStream.emplace(line);
    return *debugStream;
}

LogStream& LogStream::operator<<(const char* text)
{
    if (debugStream) {
        *debugStream << text;
        return *this;
    }
    const size_t length = text ? std::strlen(text) : 0;
    // The debug stream reads a C string as UTF-8.
    if (isPlainAscii(text, length))
        line->append(QLatin1StringView(text, qsizetype(length)));
    else
        line->append(QString::fromUtf8(text, qsizetype(length)));
    line->append(QLatin1Char(' '));
    return *this;
}

LogStream& LogStream::operator<<(const QString& text)
{
    if (debugStream || !needsNoEscape(text)) {
        debug() << text;
        return *this;
    }
    line->append(QLatin1Char('"'));
    line->append(text);
    line->append(QLatin1StringView("\" "));
    return *this;
}

LogStream& LogStream::operator<<(bool value)
{
    if (debugStream)
        *debugStream << value;
    else
        line->append(value ? QLatin1StringView("true ") : QLatin1StringView("false "));
    return *this;
}

void LogStream::appendUnsigned(unsigned long long value)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    *--p = ' ';
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    line->append(QLatin1StringView(p, end - p));
}

void LogStream::appendSigned(long long value)
{
    if (value < 0) {
        line->append(QLatin1Char('-'));
        // Negated in unsigned arithmetic, so that the smallest value has its magnitude too.
        appendUnsigned(0ULL - static_cast<unsigned long long>(value));
    } else {
        appendUnsigned(static_cast<unsigned long long>(value));
    }
}

} // namespace QsLogging
