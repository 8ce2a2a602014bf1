// The catalogue half of the firmware update object: which firmware archives lie in the
// firmware folder, what they hold per monitor model, and the web checks that complete them.
#include "kelmupdate.h"

#include "firmwarearchivename.h"
#include "firmwareinfojson.h"
#include "kelmfileversion.h"
#include "kelmfirmware.h"

#include "QsLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

namespace {

// The monitors of the newest generation, whose records also carry their bundle's version.
bool isKelm5DeviceName(const QString& device)
{
    static const QSet<QString> names = {
        "kelm5",      "kelm5ski",  "kelm5v2", "kelm5v2ski", "kelm5v2bk", "kelm5v3",
        "kelm5v3ski", "kelm5v3bk", "kelm5v4", "kelm5v4ski", "kelm5v4bk", "kelm5v5",
        "kelm5v5ski", "kelm5v5bk", "kelm5v6", "kelm5v6ski", "kelm5v6bk",
    };
    return names.contains(device);
}

} // namespace

void KelmUpdate::updateLocalFirmwareInfoFromArchives()
{
    // Every record of the last scan, in name then list order; the lists stay in the catalogue.
    QList<Kelm_FILE_VERSION*> previous;
    // The lists are emptied but left in the map, so a model whose archives are all gone keeps an
    // empty list, and GetLocalFirmwareInfo returns that list rather than null.
    for (QList<Kelm_FILE_VERSION*>* list : std::as_const(localFirmware)) {
        previous.append(*list);
        list->clear();
    }

    const QStringList archives =
        QDir(firmwareFolder).entryList({QStringLiteral("*.7z")}, QDir::Files, QDir::Unsorted);
    // The old records reused in this scan; it stops one record from being matched twice and
    // decides at the end which records leave the catalogue.
    QSet<Kelm_FILE_VERSION*> kept;
    for (const QString& fileName : archives) {
        const FirmwareArchiveName parsed = FirmwareArchiveName::parse(fileName);
        QList<Kelm_FILE_VERSION*>* list = localFirmware.value(parsed.device, nullptr);
        if (!list) {
            // A model seen for the first time gets its own list; lists are never removed from the
            // map.
            list = new QList<Kelm_FILE_VERSION*>();
            localFirmware.insert(parsed.device, list);
        }

        // An archive seen before keeps its record: callers may hold it, and its file objects may
        // already hold the archive's expanded files.
        Kelm_FILE_VERSION* record = nullptr;
        for (Kelm_FILE_VERSION* old : std::as_const(previous)) {
            // Records are matched by bare file name, which works because every record's name is
            // the firmware folder plus the archive's file name.
            if (!kept.contains(old) && QFileInfo(old->name).fileName() == fileName) {
                record = old;
                break;
            }
        }
        if (record) {
            kept.insert(record);
        } else {
            record = new Kelm_FILE_VERSION();
            record->version = parsed.version;
            record->major_version = float(parsed.major);
            record->minor_version = float(parsed.minor);
            record->name = firmwareFolder + QLatin1Char('/') + fileName;
            record->monitor = parsed.device;
            record->channel = parsed.channel;
            // Any nonzero minor number marks the archive as a beta.
            record->beta = parsed.minor != 0;
            record->optional = parsed.optional;
            if (isKelm5DeviceName(parsed.device)) {
                record->bundle_info.build = parsed.minor;
                record->bundle_info.versionDigits = parsed.major;
                // Major plus minor thousandths, scaled back by 1000; the added 0.1 keeps a float
                // just under the whole number from truncating one low, e.g. major 2, minor 15
                // gives 2015.
                record->bundle_info.version = unsigned(
                    float(float(float(parsed.major) + float(parsed.minor) / 1000.0f) * 1000.0f) + 0.1f);
            }
            // Reverse lookup of the model name in deviceNames, with 0 when no type code maps to
            // it.
            const unsigned char code = static_cast<unsigned char>(deviceNames.key(parsed.device, 0));
            const auto file = [&](const char* suffix) {
                // The paths come from the model name and a suffix, not from the archive name, so
                // every archive of one model points its file objects at the same files in the
                // folder.
                return new KelmFirmware(QDir::toNativeSeparators(firmwareFolder + QLatin1Char('/') +
                                                                 parsed.device + QLatin1String(suffix)),
                                        code);
            };
            record->loader_file = file("_loader.s19");
            record->loader_app_file = file("_loaderapp.s19");
            record->app_file = file("_app.s19");
            record->font_file = file("_font.s19");
            record->screen_file = file("_screen.s19");
            record->bundle_file = file("_bundle.bin");
        }
        // A record is filled from the web catalogue only while its description is still empty, so
        // a reused record that was already filled is not filled again.
        if (record->description.isEmpty())
            updateFileVersionInfo(fileName, record);
        list->append(record);
    }

    // Records of archives that went away leave the catalogue but stay alive for their holders.
    for (Kelm_FILE_VERSION* old : std::as_const(previous)) {
        // Each vanished record goes into retiredRecords at most once.
        if (!kept.contains(old) && !retiredRecords.contains(old))
            retiredRecords.append(old);
    }
}

bool KelmUpdate::getFileInfoFromMap(QList<Kelm_FILE_VERSION*>* list, QString fileName, Kelm_FILE_VERSION* out)
{
    if (!list || !out)
        return false;
    for (const Kelm_FILE_VERSION* record : std::as_const(*list)) {
        if (QFileInfo(record->name).fileName() == fileName) {
            *out = *record;
            return true;
        }
    }
    return false;
}

void KelmUpdate::updateFileVersionInfo(QString archiveName, Kelm_FILE_VERSION* record)
{
    const Kelm_FILE_VERSION* web =
        firmwareInfo ? firmwareInfo->getFirmwareInfoForArchive(archiveName) : nullptr;
    // Without a web catalogue or without an entry for this archive, the record is left unchanged.
    if (!web || !record)
        return;
    record->description = web->description;
    record->short_description = web->short_description;
    record->default_ = web->default_;
    record->status = web->status;
    record->languages = web->languages;
}

Kelm_FILE_VERSION* KelmUpdate::GetLocalFirmwareVersion(unsigned char type, bool beta)
{
    const QList<Kelm_FILE_VERSION*>* list = GetLocalFirmwareInfo(type);
    if (!list)
        return nullptr;
    Kelm_FILE_VERSION* best = nullptr;
    // Among equal versions the first listed stays.
    for (Kelm_FILE_VERSION* record : *list) {
        // The beta flag must match exactly, so asking for releases never returns a beta; null when
        // no record matches.
        if (record->beta == beta && (!best || record->version > best->version))
            best = record;
    }
    return best;
}

QList<Kelm_FILE_VERSION*>* KelmUpdate::GetLocalFirmwareInfo(unsigned char type)
{
    // Looks up the model name for the type code, then that name's list; null when no list is
    // stored under it.
    return localFirmware.value(deviceNames.value(type), nullptr);
}

Kelm_FILE_VERSION* KelmUpdate::GetLocalFirmwareVersionFromArchive(QString archivePath)
{
    const QString fileName = QFileInfo(archivePath).fileName();
    // The model is the text before the first underscore, lowercased, e.g. "Kelm5v2_3_1.7z" gives
    // "kelm5v2".
    const QString device = fileName.section(QLatin1Char('_'), 0, 0).toLower();
    const QList<Kelm_FILE_VERSION*>* list = localFirmware.value(device, nullptr);
    if (!list)
        return nullptr;
    for (Kelm_FILE_VERSION* record : *list) {
        if (QFileInfo(record->name).fileName() == fileName)
            return record;
    }
    return nullptr;
}

bool KelmUpdate::multipleVersionsAvailable(unsigned char type)
{
    const QList<Kelm_FILE_VERSION*>* list = GetLocalFirmwareInfo(type);
    if (!list)
        return false;
    // Releases and betas of one version count once (plain and "_secure" archives); every
    // optional archive counts.
    QList<float> releases;
    QList<float> betas;
    int optionals = 0;
    for (const Kelm_FILE_VERSION* record : *list) {
        if (record->optional)
            ++optionals;
        if (record->beta) {
            if (!betas.contains(record->version))
                betas.append(record->version);
        } else if (!record->optional) {
            if (!releases.contains(record->version))
                releases.append(record->version);
        }
    }
    // For example, plain and "_secure" archives that are both 3.0 give one release and false,
    // while adding one optional archive makes it true.
    return releases.size() >= 2 || betas.size() >= 2 || optionals >= 2 ||
           (optionals == 1 && (!releases.isEmpty() || !betas.isEmpty()));
}

QStringList KelmUpdate::getLanguagesList(FirmwareInfoUserFilterEnum user, FirmwareInfoBetaFilterEnum beta)
{
    // "Default" always comes first; the other languages follow in first-seen order, without
    // repeats or empty entries.
    QStringList out{QStringLiteral("Default")};
    if (!firmwareInfo)
        return out;
    const QList<Kelm_FILE_VERSION*> records =
        firmwareInfo->getFirmwareInfoForDevices({}, QString(), beta, user);
    for (const Kelm_FILE_VERSION* record : records) {
        for (const QString& language : record->languages) {
            if (!language.isEmpty() && !out.contains(language))
                out.append(language);
        }
    }
    return out;
}

void KelmUpdate::checkForUpdates()
{
    updateLocalFirmwareInfoFromArchives();
    // The setting is read again on each call and counts as enabled when it is absent.
    checkForQxuUpdates = updateSettings->value(QStringLiteral("Check for QXU Updates"), true).toBool();
    if (qxuCheckDue && checkForQxuUpdates) {
        utilityReply = firmwareInfo->getUtilityInfo();
        // The pending flag is set only when a reply object came back.
        if (utilityReply)
            utilityCheckPending = true;
    }
    // A second firmware list request is not sent while one is still pending; replies are matched
    // in downloadDone and firmwareInfoDone.
    if (firmwareCheckDue && !firmwareCheckPending) {
        firmwareListReply = firmwareInfo->getFirmwareInfo();
        if (firmwareListReply)
            firmwareCheckPending = true;
    }
}

void KelmUpdate::checkForUploadEnable() {}
