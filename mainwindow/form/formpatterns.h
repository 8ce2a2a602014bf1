#pragma once

#include <QString>

namespace FormPatterns {

// What the contact fields of the feedback and problem-report pages accept (case-insensitive, the
// whole text): a plain e-mail address. Top-level domains run from 2 to 63 letters, so addresses
// such as name@museum.travel are accepted too.
inline QString emailPattern()
{
    return QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,63}\\b");
}

} // namespace FormPatterns
