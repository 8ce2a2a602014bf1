#pragma once

// A form-encoded body as Python's urllib.parse.parse_qsl reads it, in order: the mail tests read
// what the stand-in received with a decoder that is not ours.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

inline QList<QPair<QString, QString>> parsedByPython(const QByteArray& body)
{
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c", "import sys, json, urllib.parse; "
                        "print(json.dumps(urllib.parse.parse_qsl(sys.stdin.read(), keep_blank_values=True, "
                        "strict_parsing=True)))"});
    python.write(body);
    python.closeWriteChannel();
    python.waitForFinished(30000);
    QList<QPair<QString, QString>> pairs;
    for (const QJsonValue& pair : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        pairs.append({pair[0].toString(), pair[1].toString()});
    return pairs;
}
