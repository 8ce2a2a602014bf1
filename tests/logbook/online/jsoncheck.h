#pragma once

// Runs the independent Python checker (validate_json.py) over a file the program wrote.

#include "testpaths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace JsonCheck {

// The checker's faults, one a line; empty when the file passes. mode is "--compact",
// "--indented" or empty.
inline QString faults(const QString& schemaName, const QString& file, const QString& mode = QString())
{
    QProcess p;
    QStringList args{ZurevidTest::dataPath("/validate_json.py"), ZurevidTest::dataPath("/") + schemaName,
                     file};
    if (!mode.isEmpty())
        args << mode;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForFinished(30000))
        return QStringLiteral("checker did not finish");
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return out.isEmpty() ? QStringLiteral("checker failed") : out;
    return QString();
}

} // namespace JsonCheck
