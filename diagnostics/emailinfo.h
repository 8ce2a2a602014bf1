#pragma once

#include <QString>

// One e-mail to the support desk, as the callers describe it.
class EmailInfo
{
public:
    QString to;      // sent as "to"
    QString from;    // sent as "from"
    QString program; // the program's name and version, for the caller's own use; never sent
    QString subject; // sent as "subject"
    QString body;    // plain text, sent as "text"
    QString replyTo; // the user's address, sent as "h:Reply-To"

    // The contact fields' e-mail pattern (whole text, any case; top-level domains up to 63 letters).
    static QString addressPattern();
    static bool isValidAddress(const QString& address);
};
