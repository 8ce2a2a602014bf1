/*
 * Keeps the OAuth client's state in an O0AbstractStore, under keys made from a template and the
 * client id, so each client id has its own token, token secret, linked flag and extra tokens.
 * Getters read the store again on every call. Setters write through and then emit their change
 * signal. Only the client id, client secret, port and redirect URI live in members. setStore
 * replaces the store without ever leaving it null. Extra tokens are stored as the Base64 text of a
 * map serialised with QDataStream. createQueryParameters builds the percent-encoded form bodies
 * that subclasses post.
 */
#include "o0baseauth.h"

#include "o0abstractstore.h"
#include "o0keychainstore.h"

#include <QDataStream>
#include <QIODevice>
#include <QtDebug>

namespace {
// Each template takes the client id through arg(), so changing m_clientId after sign-in points
// every getter at another set of entries.
const QString kTokenKey = QStringLiteral("token.%1");
const QString kTokenSecretKey = QStringLiteral("tokensecret.%1");
const QString kLinkedKey = QStringLiteral("linked.%1");
const QString kExtraTokensKey = QStringLiteral("extratokens.%1");
} // namespace

O0BaseAuth::O0BaseAuth(QObject* parent) : QObject(parent)
{
    // A store exists from construction on, so every getter can use m_store without a null check.
    m_store = newDefaultStore();
}

O0AbstractStore* O0BaseAuth::newDefaultStore()
{
    return new O0KeychainStore(O0KeychainStore::defaultService(), this);
}

void O0BaseAuth::setClientId(const QString& value)
{
    m_clientId = value;
    emit clientIdChanged();
}

void O0BaseAuth::setClientSecret(const QString& value)
{
    m_clientSecret = value;
    emit clientSecretChanged();
}

void O0BaseAuth::setLocalPort(int value)
{
    qDebug() << "O0BaseAuth::setLocalPort:" << value;
    m_localPort = static_cast<quint16>(value);
    emit localPortChanged();
}

void O0BaseAuth::setStore(O0AbstractStore* store)
{
    // The old store is released with deleteLater, so it still exists until control returns to the
    // event loop. Its values are not carried over to the new store.
    if (m_store)
        m_store->deleteLater();
    if (store) {
        m_store = store;
        m_store->setParent(this);
    } else {
        m_store = newDefaultStore();
    }
}

bool O0BaseAuth::linked()
{
    // Linked means the entry holds any non-empty text. setLinked writes "1" or an empty text.
    const bool result = !m_store->value(kLinkedKey.arg(m_clientId)).isEmpty();
    qDebug() << "O0BaseAuth::linked:" << (result ? "Yes" : "No");
    return result;
}

void O0BaseAuth::setLinked(bool value)
{
    qDebug() << "O0BaseAuth::setLinked:" << (value ? "true" : "false");
    // The old state is read before the write, so linkedChanged fires only on a real change:
    // calling setLinked(true) twice emits at most once.
    const bool oldValue = linked();
    m_store->setValue(kLinkedKey.arg(m_clientId), value ? QStringLiteral("1") : QString());
    if (oldValue != value)
        emit linkedChanged();
}

QString O0BaseAuth::token()
{
    return m_store->value(kTokenKey.arg(m_clientId));
}

void O0BaseAuth::setToken(const QString& value)
{
    m_store->setValue(kTokenKey.arg(m_clientId), value);
    emit tokenChanged();
}

QString O0BaseAuth::tokenSecret()
{
    return m_store->value(kTokenSecretKey.arg(m_clientId));
}

void O0BaseAuth::setTokenSecret(const QString& value)
{
    m_store->setValue(kTokenSecretKey.arg(m_clientId), value);
    emit tokenSecretChanged();
}

QVariantMap O0BaseAuth::extraTokens()
{
    const QByteArray bytes =
        QByteArray::fromBase64(m_store->value(kExtraTokensKey.arg(m_clientId)).toLatin1());
    QVariantMap map;
    // An empty entry gives an empty map. A stream that fails part-way also gives an empty map,
    // because the partly read map is cleared.
    if (!bytes.isEmpty()) {
        QDataStream stream(bytes);
        stream >> map;
        if (stream.status() != QDataStream::Ok)
            map.clear();
    }
    // The cached copy in m_extraTokens is refreshed on every read.
    m_extraTokens = map;
    return m_extraTokens;
}

void O0BaseAuth::setExtraTokens(const QVariantMap& extraTokens)
{
    m_extraTokens = extraTokens;
    QByteArray bytes;
    // An empty map is stored as an empty text, not as the serialised form of an empty map.
    // O0KeychainStore takes an empty text as removing the entry.
    if (!extraTokens.isEmpty()) {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << extraTokens;
    }
    m_store->setValue(kExtraTokensKey.arg(m_clientId), QString::fromLatin1(bytes.toBase64()));
    emit extraTokensChanged();
}

QByteArray O0BaseAuth::createQueryParameters(const QList<O0RequestParameter>& parameters)
{
    QByteArray body;
    bool first = true;
    // Example: [(a, "x y"), (b, "1&2")] gives "a=x%20y&b=1%262". An empty list gives an empty
    // body.
    for (const O0RequestParameter& p : parameters) {
        if (!first)
            body.append('&');
        first = false;
        body.append(p.name.toPercentEncoding());
        body.append('=');
        body.append(p.value.toPercentEncoding());
    }
    return body;
}
