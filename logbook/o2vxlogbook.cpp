/*
 * Keeps the logbook client's token state in the store of O0BaseAuth, each value under a key made
 * of a name, the client id and the username, so a change of user reads and writes a separate set
 * of values. Reading a value that was never stored gives an empty string, or 0 for the expiry.
 */
#include "o2vxlogbook.h"

#include "logbookconfig.h"
#include "o0abstractstore.h"

O2VxLogBook::O2VxLogBook(QObject* parent) : O2(parent)
{
    const QString url = LogbookConfig::tokenUrl(LogbookConfig::host());
    setRefreshTokenUrl(url);
    setTokenUrl(url);
}

// Fills the two placeholders in order: "token.%1.%2" with client id "abc" and user "joe" gives
// "token.abc.joe".
QString O2VxLogBook::key(const QString& pattern) const
{
    return pattern.arg(m_clientId, m_username);
}

bool O2VxLogBook::linked()
{
    return !m_store->value(key(QStringLiteral("linked.%1.%2"))).isEmpty();
}

void O2VxLogBook::setLinked(bool value)
{
    // Read before writing, so linkedChanged() is emitted only when the stored flag really changes.
    const bool oldValue = linked();
    m_store->setValue(key(QStringLiteral("linked.%1.%2")), value ? QStringLiteral("1") : QString());
    if (oldValue != value)
        emit linkedChanged();
}

QString O2VxLogBook::token()
{
    return m_store->value(key(QStringLiteral("token.%1.%2")));
}

void O2VxLogBook::setToken(const QString& value)
{
    m_store->setValue(key(QStringLiteral("token.%1.%2")), value);
}

QString O2VxLogBook::tokenSecret()
{
    return m_store->value(key(QStringLiteral("secret.%1.%2")));
}

void O2VxLogBook::setTokenSecret(const QString& value)
{
    m_store->setValue(key(QStringLiteral("secret.%1.%2")), value);
    emit tokenSecretChanged();
}

int O2VxLogBook::expires()
{
    bool ok = false;
    // A missing or non-decimal value fails the conversion and counts as 0.
    const int result = m_store->value(key(QStringLiteral("expires.%1.%2"))).toInt(&ok, 10);
    return ok ? result : 0;
}

void O2VxLogBook::setExpires(int value)
{
    m_store->setValue(key(QStringLiteral("expires.%1.%2")), QString::number(value));
}

QString O2VxLogBook::refreshToken()
{
    return m_store->value(key(QStringLiteral("refreshtoken.%1.%2")));
}

void O2VxLogBook::setRefreshToken(const QString& value)
{
    m_store->setValue(key(QStringLiteral("refreshtoken.%1.%2")), value);
}
