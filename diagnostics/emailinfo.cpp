/*
 * Checks a contact address against one case-insensitive pattern, anchored so that the whole text
 * must match, and compiled once then reused by every call.
 */
#include "emailinfo.h"

#include <QRegularExpression>

QString EmailInfo::addressPattern()
{
    return QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,63}\\b");
}

bool EmailInfo::isValidAddress(const QString& address)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(addressPattern()),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(address).hasMatch();
}
