/*
 * Splits a firmware archive file name into device, major and minor numbers, a float version and a
 * release channel, with a pattern check that gates which names may be used in the firmware folder.
 * For example, "AB1_x_beta_001.002_secure.7z" loses ".7z" and "_secure", giving device "AB1",
 * major 1, minor 2, version 1.002 and the beta channel.
 */
#include "firmwarearchivename.h"

#include "kelmfileversion.h"

#include <QRegularExpression>
#include <QStringList>

FirmwareArchiveName FirmwareArchiveName::parse(const QString& fileName)
{
    FirmwareArchiveName out;
    // "_secure" archives hold the same version as their plain twins.
    QString base = fileName;
    base.remove(QStringLiteral(".7z"), Qt::CaseInsensitive);
    base.remove(QStringLiteral("_secure"), Qt::CaseInsensitive);

    // A name without any "_" is taken whole as the device.
    const qsizetype underscore = base.indexOf(QLatin1Char('_'));
    out.device = underscore < 0 ? base : base.left(underscore);

    // The version is the last eight characters, "_MMM.mmm": the separators are not examined.
    const QString versionText = base.right(8);
    // Fixed positions inside "_MMM.mmm": characters 1 to 3 are the major and 5 to 7 the minor. A
    // shorter name gives short or empty texts, which fail to convert and leave 0.
    const QString majorText = versionText.mid(1, 3);
    const QString minorText = versionText.mid(5, 3);
    bool ok = false;
    out.major = majorText.toUInt(&ok);
    if (!ok)
        out.major = 0;
    out.minor = minorText.toUInt(&ok);
    if (!ok)
        out.minor = 0;
    out.version = (majorText + QLatin1Char('.') + minorText).toFloat(&ok);
    if (!ok)
        out.version = 0;

    const QStringList fields = base.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    // Only with four or more fields is there a channel word (field 2). With fewer, for example
    // "AB1_001.002", the minor number alone decides: 2 is not 0, so beta.
    if (fields.size() >= 4) {
        const QString word = fields.at(2);
        struct ChannelWord
        {
            const char* word;
            int channel;
            bool optional;
        };
        static const ChannelWord words[] = {
            {"opt", Kelm_FILE_VERSION::ChannelOptional, true},
            {"int", Kelm_FILE_VERSION::ChannelInternal, true},
            {"dev", Kelm_FILE_VERSION::ChannelDeveloper, true},
            {"beta", Kelm_FILE_VERSION::ChannelBeta, false},
        };
        out.channel = Kelm_FILE_VERSION::ChannelRelease;
        // The first word found anywhere in the field wins, case-insensitively; no match leaves the
        // release channel and optional false.
        for (const ChannelWord& w : words) {
            if (word.contains(QLatin1String(w.word), Qt::CaseInsensitive)) {
                out.channel = w.channel;
                out.optional = w.optional;
                break;
            }
        }
    } else {
        out.channel = out.minor != 0 ? Kelm_FILE_VERSION::ChannelBeta : Kelm_FILE_VERSION::ChannelRelease;
    }
    return out;
}

bool FirmwareArchiveName::isArchiveName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]+\\.7z$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The character class admits dots, so ".." is refused separately; "/" and "\" cannot match the
    // class at all.
    return !name.contains(QStringLiteral("..")) && pattern.match(name).hasMatch();
}
