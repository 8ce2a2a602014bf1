#pragma once

// Shared by the online logbook tests: a capture of every Qt message (to show that no secret
// is ever written to a log), the stand-in with the test authority trusted by default, and
// settings pointing the logbook host at it.

#include "netstub.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMutex>
#include <QSettings>
#include <QSslConfiguration>
#include <QStringList>

namespace LogbookFixture {

inline QStringList& messages()
{
    static QStringList list;
    return list;
}

inline QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    static QMutex mutex;
    {
        QMutexLocker lock(&mutex);
        messages().append(text);
    }
    if (previousHandler())
        previousHandler()(type, context, text);
}

// Names the application as the program does, captures Qt messages, starts the stand-in and
// trusts its authority for every request made without its own TLS configuration.
inline bool setUp(NetStub& stub, QString* error)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
    QCoreApplication::setApplicationName(QStringLiteral("Zurevid"));
    previousHandler() = qInstallMessageHandler(captureMessage);
    if (!stub.start(error))
        return false;
    QSslConfiguration::setDefaultConfiguration(stub.sslConfiguration());
    QSettings().setValue(QStringLiteral("Online Logbook Host"),
                         QStringLiteral("127.0.0.1:%1").arg(stub.port()));
    return true;
}

// The first captured message that contains one of the secrets, or an empty text.
inline QString messageWithSecret(const QStringList& secrets)
{
    for (const QString& m : messages()) {
        for (const QString& s : secrets) {
            if (m.contains(s))
                return m;
        }
    }
    return QString();
}

// The first file under the folders that contains one of the secrets, or an empty text.
inline QString fileWithSecret(const QStringList& folders, const QStringList& secrets)
{
    QSettings().sync();
    for (const QString& dir : folders) {
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            for (const QString& s : secrets) {
                if (bytes.contains(s.toUtf8()))
                    return f.fileName();
            }
        }
    }
    return QString();
}

} // namespace LogbookFixture
