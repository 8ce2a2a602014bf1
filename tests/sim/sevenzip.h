#pragma once

// Firmware archives for tests, made and read by 7zz (Debian's 7zip), so that the program's
// own reader is checked against the tool's files and not against files of its own making.

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace SevenZip {

// Runs 7zz with args in dir; false (and the tool's output as a warning) when it fails.
inline bool run(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("7zz"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "7zz" << args << p.readAllStandardOutput() << p.readAllStandardError();
        return false;
    }
    return true;
}

// Writes an archive holding `files` (relative name, sub-folders allowed, to bytes) and answers
// its bytes; empty when 7zz failed. `switches` go to "7zz a" (for example "-m0=LZMA2").
inline QByteArray pack(const QMap<QString, QByteArray>& files, const QStringList& switches = {})
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    QStringList names;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString path = dir.filePath(QStringLiteral("in/") + it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
            return {};
        names << it.key();
    }
    const QString archive = dir.filePath(QStringLiteral("out.7z"));
    if (!run(QStringList{QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-y")} + switches +
                 QStringList{archive} + names,
             dir.filePath(QStringLiteral("in"))))
        return {};
    QFile out(archive);
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

// The files of an archive as "7zz x" writes them (relative name to bytes); empty on failure.
inline QMap<QString, QByteArray> extract(const QString& archive)
{
    QMap<QString, QByteArray> out;
    QTemporaryDir dir;
    if (!dir.isValid() || !run({QStringLiteral("x"), QStringLiteral("-bd"), QStringLiteral("-y"),
                                QStringLiteral("-o") + dir.path(), QFileInfo(archive).absoluteFilePath()},
                               dir.path()))
        return out;
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.insert(QDir(dir.path()).relativeFilePath(path), f.readAll());
    }
    return out;
}

} // namespace SevenZip
