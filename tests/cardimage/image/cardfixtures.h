#pragma once

// Card images for the tests, made by make_card_images.py (beside this file) from the card's byte
// layout alone, and that script's structural check of any image the program writes.

#include "quilletbinary.h"
#include "testpaths.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class CardFixtures
{
public:
    // Generates the fixture set once per test process, dated relative to `now`.
    static CardFixtures& instance(const QDateTime& now)
    {
        static CardFixtures fixtures(now);
        return fixtures;
    }

    QString script() const { return ZurevidTest::dataPath("/make_card_images.py"); }

    QJsonObject entry(const QString& name) const { return manifest.value(name).toObject(); }

    QByteArray bytes(const QString& name) const
    {
        QFile f(dir.filePath(entry(name).value("file").toString()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    // The script's report on an image: "ok", "errors", "users" with their workouts.
    QJsonObject check(const QByteArray& image) const
    {
        const QString path = dir.filePath("under-check.bin");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size())
            return {};
        f.close();
        QProcess p;
        p.start(python(), {script(), "check", path});
        p.waitForFinished(60000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

    bool ok = false;
    QJsonObject manifest;
    QDateTime now;

private:
    explicit CardFixtures(const QDateTime& when) : now(when)
    {
        QProcess p;
        p.start(python(), {script(), "generate", dir.path(), "--now", now.toString("yyyy-MM-ddTHH:mm")});
        p.waitForFinished(120000);
        QFile f(dir.filePath("manifest.json"));
        ok = p.exitCode() == 0 && f.open(QIODevice::ReadOnly);
        if (ok)
            manifest = QJsonDocument::fromJson(f.readAll()).object();
        else
            qWarning() << p.readAllStandardError();
    }
    static QString python()
    {
        // Debian's interpreter starts fastest and is what CI has.
        if (QFile::exists("/usr/bin/python3"))
            return QStringLiteral("/usr/bin/python3");
        return QStandardPaths::findExecutable("python3");
    }

    QTemporaryDir dirHolder;
    QDir dir{dirHolder.path()};
};
