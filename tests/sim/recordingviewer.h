#pragma once

// A stand-in external viewer for tests: a shell script that writes the number of its arguments
// and each argument on its own line to a record file, so that a test sees exactly what the
// program gave it. Header only.

#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

// Makes the viewer in folder; returns its path (empty when it could not be written).
inline QString makeRecordingViewer(const QString& folder, const QString& record)
{
    const QString path = folder + QStringLiteral("/viewer");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.toUtf8() + ".tmp'\nmv '" +
            record.toUtf8() + ".tmp' '" + record.toUtf8() + "'\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// The lines the viewer recorded, once it has run (empty when it did not run within 10 s).
inline QStringList waitForRecord(const QString& record)
{
    QFile f(record);
    QDeadlineTimer deadline(10000);
    while (!f.exists() && !deadline.hasExpired())
        QTest::qWait(10);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}
