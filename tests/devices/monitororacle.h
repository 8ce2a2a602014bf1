/*
 * Runs the oracle script and then serves its results. run() must succeed before json, hex() or
 * file() hold anything, and the temporary folder with the script's output lasts as long as the
 * object.
 */
#pragma once

// The expected values that tests/devices/monitor_oracle.py builds from the published checksum
// definitions: it runs once per test program into a temporary folder.

#include "testpaths.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

class MonitorOracle
{
public:
    bool run()
    {
        if (!m_dir.isValid())
            return false;
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {ZurevidTest::dataPath("/monitor_oracle.py"), m_dir.path()});
        // Failure covers a script still running after 60 s, a crash, and a nonzero exit status.
        if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
            python.exitCode() != 0)
            return false;
        QFile file(m_dir.filePath(QStringLiteral("oracle.json")));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // Unparsable or non-object JSON gives an empty object, so run() then fails.
        json = QJsonDocument::fromJson(file.readAll()).object();
        return !json.isEmpty();
    }
    QByteArray file(const QString& name) const
    {
        QFile f(m_dir.filePath(name));
        // An unreadable file yields an empty array, the same result as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static std::vector<uint8_t> vec(const QByteArray& bytes) { return {bytes.begin(), bytes.end()}; }
    QByteArray hex(const char* key) const
    {
        // A missing or non-string key gives an empty string, and so empty bytes.
        return QByteArray::fromHex(json.value(QLatin1String(key)).toString().toLatin1());
    }

    QJsonObject json;

private:
    QTemporaryDir m_dir;
};
