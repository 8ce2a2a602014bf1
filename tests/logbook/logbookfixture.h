#pragma once

// Shared by the online logbook tests: a capture of the program log and of every Qt message
// (to show that no secret is ever written to either), the stand-in with the test authority
// trusted by default, and settings pointing the logbook host at it.

#include "../sim/logcapture.h"
#include "netstub.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QSettings>
#include <QSslConfiguration>
#include <QStringList>

namespace LogbookFixture {

// The capture of the whole test run, from setUp() on.
inline QSharedPointer<LogCapture>& capture()
{
    static QSharedPointer<LogCapture> c;
    return c;
}

// Names the application as the program does, captures the program log (with debug lines
// admitted) and Qt messages, starts the stand-in and trusts its authority for every request
// made without its own TLS configuration.
inline bool setUp(NetStub& stub, QString* error)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmarix"));
    QCoreApplication::setApplicationName(QStringLiteral("Zurevid"));
    if (!capture())
        capture() = LogCapture::start();
    if (!stub.start(error))
        return false;
    QSslConfiguration::setDefaultConfiguration(stub.sslConfiguration());
    QSettings().setValue(QStringLiteral("Online Logbook Host"),
                         QStringLiteral("127.0.0.1:%1").arg(stub.port()));
    return true;
}

// Every program-log line written so far (waiting for the log writer to catch up).
inline QStringList logLines()
{
    if (!capture() || !capture()->catchUp())
        return {};
    return capture()->logLines();
}

// The first captured log line or Qt message that contains one of the secrets (as given or as
// the log quotes it), or an empty text. A log writer that does not catch up is reported too.
inline QString messageWithSecret(const QStringList& secrets)
{
    if (!capture())
        return QStringLiteral("no log capture");
    if (!capture()->catchUp())
        return QStringLiteral("the program log did not catch up");
    return capture()->lineWithSecret(secrets);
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
