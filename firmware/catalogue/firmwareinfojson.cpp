/*
 * Talks to the firmware web API: it sends the utility-version, firmware-list and password-check
 * requests, matches each finished reply to the request that made it, parses the JSON and emits
 * result signals. Parsed firmware records are owned by m_versionPool and handed out as raw
 * pointers through m_firmwareVersions and m_firmwareVersionMap, keyed by lower-cased monitor name.
 * The lookup methods then filter those pointers by language, channel and status. The types
 * returned by the password check decide which optional records a later list admits, so the check
 * must complete before the list request for those records to show.
 */
#include "firmwareinfojson.h"

#include "firmwareaccounts.h"
#include "firmwarelog.h"

#include <QAuthenticator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

FirmwareInfoJSON::FirmwareInfoJSON(QObject* parent, QNetworkAccessManager* manager)
    : QObject(parent), networkManager(manager ? manager : new QNetworkAccessManager(this))
{
    connect(networkManager, &QNetworkAccessManager::finished, this, &FirmwareInfoJSON::replyFinished);
    connect(networkManager, &QNetworkAccessManager::authenticationRequired, this,
            &FirmwareInfoJSON::onAuthenticationRequired);
}

FirmwareInfoJSON::~FirmwareInfoJSON() = default;

QNetworkRequest FirmwareInfoJSON::request(const QString& pathAndQuery, bool account) const
{
    const QString base = FirmwareAccounts::apiBaseUrl();
    // apiBaseUrl ends in "/", so the path is appended directly, for example ".../api/" +
    // "firmware/check".
    QNetworkRequest req(QUrl(base + pathAndQuery, QUrl::TolerantMode));
    req.setHeader(QNetworkRequest::ContentTypeHeader, FirmwareAccounts::ContentTypeJSON);
    // A redirect never takes the request, and its account, to another host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // authorize adds the header only over HTTPS to the API's origin with a non-empty password;
    // otherwise the request goes out without credentials.
    if (account)
        FirmwareAccounts::authorize(req, QUrl(base), FirmwareAccounts::apiUsername(),
                                    FirmwareAccounts::apiPassword());
    return req;
}

QNetworkReply* FirmwareInfoJSON::getUtilityInfo()
{
    utilityInfoReply = networkManager->get(request("velmarix-utility", true));
    return utilityInfoReply;
}

QNetworkReply* FirmwareInfoJSON::getFirmwareInfo()
{
    // getFirmwareInfo and getOptionalFirmwareInfo share this pointer: only the latest list request
    // is recognised when it finishes, and an earlier one then matches none of replyFinished's
    // branches.
    firmwareInfoReply = networkManager->get(
        request(QStringLiteral("firmware/latest?client=%1").arg(FirmwareAccounts::ClientName), true));
    return firmwareInfoReply;
}

QNetworkReply* FirmwareInfoJSON::getOptionalFirmwareInfo()
{
    qDebug() << "Sending request to get optional firmware";
    firmwareInfoReply = networkManager->get(request("firmware/latest/optional", true));
    if (firmwareInfoReply->error() != QNetworkReply::NoError) {
        FW_DEBUG() << "Sending request to get optional firmware:"
                   << FirmwareAccounts::loggable(firmwareInfoReply->request().url())
                   << firmwareInfoReply->errorString().toLocal8Bit();
    }
    return firmwareInfoReply;
}

QNetworkReply* FirmwareInfoJSON::checkFirmwareAccess(const QString& password)
{
    // The password travels in the JSON body, so this request is built without the account header.
    const QByteArray body = QJsonDocument(QJsonObject{{"password", password}}).toJson(QJsonDocument::Compact);
    firmwareCheckReply = networkManager->post(request("firmware/check", false), body);
    return firmwareCheckReply;
}

int FirmwareInfoJSON::getFirmwareStatusFromString(const QString& status)
{
    static const char* const names[] = {"Public", "Beta", "Internal", "Developer", "Downgrade"};
    // Names map to 1 to 5 in table order, case-insensitively; for example "beta" gives 2. Any
    // other text gives StatusOther.
    for (int i = 0; i < 5; ++i)
        if (status.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return Kelm_FILE_VERSION::StatusOther;
}

void FirmwareInfoJSON::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    FW_DEBUG() << "Authentication required";
    // The account answers only its own host over HTTPS, and only once per request, so that
    // neither a redirect nor a refused password sends it anywhere twice.
    const QUrl url = reply->url();
    // Returning without setting credentials lets the request fail with an authentication error. A
    // reply already in m_challenged has had its one try, so a second challenge means the password
    // was refused.
    if (url.scheme() != "https" || !FirmwareAccounts::sameOrigin(url, QUrl(FirmwareAccounts::apiBaseUrl())) ||
        m_challenged.contains(reply) || FirmwareAccounts::apiPassword().isEmpty())
        return;
    m_challenged.insert(reply);
    authenticator->setUser(FirmwareAccounts::apiUsername());
    authenticator->setPassword(FirmwareAccounts::apiPassword());
}

void FirmwareInfoJSON::replyFinished(QNetworkReply* reply)
{
    // Dropped first so that the set holds only replies still running.
    m_challenged.remove(reply);
    if (reply == firmwareCheckReply) {
        // Each pointer is cleared before its handler emits, so a listener that starts a new
        // request of the same kind keeps its new pointer.
        firmwareCheckReply = nullptr;
        handlePasswordCheck(reply);
    } else if (reply == firmwareInfoReply) {
        firmwareInfoReply = nullptr;
        handleFirmwareList(reply);
    } else if (reply == utilityInfoReply) {
        utilityInfoReply = nullptr;
        handleUtility(reply);
    }
    // Deferred deletion keeps the reply valid for the slots the handlers' signals reach.
    reply->deleteLater();
}

void FirmwareInfoJSON::handlePasswordCheck(QNetworkReply* reply)
{
    const QString url = FirmwareAccounts::loggable(reply->url());
    if (reply->error() != QNetworkReply::NoError) {
        FW_DEBUG() << "firmware/check password set failed:" << url << reply->errorString().toLocal8Bit();
        emit firmwarePasswordCheckDone(reply, false, reply->errorString());
        return;
    }
    FW_DEBUG() << "Server responded with good status to POST firmware/check";
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    if (!doc.isObject()) {
        FW_DEBUG() << "Post of firmware password failed. Data returned is not JSON";
        emit firmwarePasswordCheckDone(reply, false, reply->errorString());
        return;
    }
    const QJsonValue types = doc.object().value("types");
    if (!types.isArray()) {
        FW_DEBUG() << "Post of firmware password failed. Data returned is not an array";
        emit firmwarePasswordCheckDone(reply, false, reply->errorString());
        return;
    }
    // The types are replaced only on a readable answer; entries that are not strings are skipped.
    m_firmwareTypes.clear();
    for (const QJsonValue& v : types.toArray())
        if (v.isString())
            m_firmwareTypes << v.toString();
    emit firmwarePasswordCheckDone(reply, true, "ok");
}

void FirmwareInfoJSON::handleFirmwareList(QNetworkReply* reply)
{
    const QString url = FirmwareAccounts::loggable(reply->url());
    if (reply->error() != QNetworkReply::NoError) {
        FW_DEBUG() << "Request for firmware info failed:" << url << reply->errorString().toLocal8Bit();
        emit firmwareInfoReqDone(reply, false, reply->errorString());
        return;
    }
    qDebug() << "Request for firmware info succeeded:" << url;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    if (!doc.isObject()) {
        const QString message = "Request for firmware info failed. Data returned is not JSON";
        FW_DEBUG() << message;
        emit firmwareInfoReqDone(reply, false, message);
        return;
    }
    const QJsonValue data = doc.object().value("data");
    if (!data.isArray()) {
        const QString message = "Request for firmware info failed. Data returned is not an array";
        FW_DEBUG() << message;
        emit firmwareInfoReqDone(reply, false, message);
        return;
    }

    // The lists of pointers are rebuilt, but this file only ever appends to m_versionPool, so
    // records from an earlier list stay alive and pointers handed out before remain valid.
    m_firmwareVersions.clear();
    m_firmwareVersionMap.clear();
    for (const QJsonValue& element : data.toArray()) {
        const QJsonObject e = element.toObject();
        const QJsonValue files = e.value("files");
        if (!files.isArray())
            continue;
        // One record is made per entry of "files", each copying its element's shared fields; an
        // element without a "files" array contributes nothing.
        for (const QJsonValue& fileValue : files.toArray()) {
            const QJsonObject file = fileValue.toObject();
            const QString statusText = e.value("status").toString();
            const bool optional = e.value("optional").toBool(false);
            if (optional) {
                qDebug() << "Optional version";
                // An optional element is admitted when its status is one of the granted types
                // (case-insensitive), or when "optional" is granted and the status is exactly
                // "public" or "beta". For example, with types ["optional"], status "beta" passes
                // but "Beta" does not.
                const bool admitted = m_firmwareTypes.contains(statusText, Qt::CaseInsensitive) ||
                                      (m_firmwareTypes.contains("optional", Qt::CaseInsensitive) &&
                                       (statusText == "public" || statusText == "beta"));
                if (!admitted)
                    continue;
            }
            auto record = std::make_unique<Kelm_FILE_VERSION>();
            Kelm_FILE_VERSION& r = *record;
            r.monitor = e.value("monitor").toString().toLower();
            r.version = float(e.value("version").toDouble(0));
            r.major_version = float(e.value("major_version").toDouble(0));
            r.minor_version = float(e.value("minor_version").toDouble(0));
            r.machine = e.value("machine").toString();
            r.status = getFirmwareStatusFromString(statusText);
            // Beta is derived from the minor version alone: 0 means release, anything else beta,
            // whatever the status text says.
            r.beta = r.minor_version != 0.0f;
            r.optional = optional;
            r.description = e.value("description").toString();
            r.short_description = e.value("short_description").toString();
            r.new_features = e.value("new_features").toString();
            r.bug_fixes = e.value("bug_fixes").toString();
            r.known_issues = e.value("known_issues").toString();
            r.internal_notes = e.value("internal_notes").toString();
            r.name = file.value("name").toString();
            r.path = file.value("path").toString();
            r.uploaded = QDate::fromString(file.value("uploaded").toString(), "yyyy-MM-dd");
            r.default_ = file.value("default").toBool(false);
            const QJsonValue languages = file.value("languages");
            if (languages.isArray()) {
                for (const QJsonValue& l : languages.toArray()) {
                    if (!l.isObject())
                        continue;
                    const QJsonObject o = l.toObject();
                    // Each language entry is an object whose values, not keys, are collected.
                    for (auto it = o.begin(); it != o.end(); ++it)
                        r.languages << it.value().toString();
                }
            }
            r.loader_version = 0;
            m_firmwareVersions.append(&r);
            m_firmwareVersionMap[r.monitor].append(&r);
            m_versionPool.push_back(std::move(record));
        }
    }
    // Both signals follow a successful list; failures emit only firmwareInfoReqDone with false.
    emit firmwareInfoReqDone(reply, true, "ok");
    emit webVersions();
}

void FirmwareInfoJSON::handleUtility(QNetworkReply* reply)
{
    const QString url = FirmwareAccounts::loggable(reply->url());
    if (reply->error() != QNetworkReply::NoError) {
        FW_DEBUG() << "Request for Zurevid version info failed:" << url << reply->errorString().toLocal8Bit();
        emit utilityInfoReqDone(reply, false, reply->errorString());
        emit qxuVersionDownloadDone(false);
        return;
    }
    FW_DEBUG() << "Request for Zurevid info succeeded:" << url;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    const QJsonValue data = doc.isObject() ? doc.object().value("data") : QJsonValue();
    // A body the check cannot read is a failed check, not an empty success: the versions
    // known so far stay.
    if (!data.isArray()) {
        const QString message = doc.isObject()
                                    ? "Request for Zurevid version info failed. Data returned is not an array"
                                    : "Request for Zurevid version info failed. Data returned is not JSON";
        FW_DEBUG() << message;
        emit utilityInfoReqDone(reply, false, message);
        emit qxuVersionDownloadDone(false);
        return;
    }
    m_utilityVersions.clear();
    for (const QJsonValue& element : data.toArray()) {
        const QJsonObject o = element.toObject();
        auto record = std::make_unique<UTILITY_VERSION>();
        record->version = o.value("version").toString();
        record->description = o.value("description").toString();
        record->extra = o.value("extra").toString();
        record->release_date = QDate::fromString(o.value("release_date").toString(), "yyyy-MM-dd");
        record->status = o.value("status").toString();
        // A missing "files" object gives empty installer names, not a failure.
        const QJsonObject files = o.value("files").toObject();
        record->osx = files.value("osx").toString();
        record->windows = files.value("windows").toString();
        record->linuxInstaller = files.value("linux").toString();
        m_utilityVersions.append(record.get());
        m_utilityPool.push_back(std::move(record));
    }
    emit utilityInfoReqDone(reply, true, "ok");
    emit qxuVersionDownloadDone(true);
}

namespace {

bool passesBetaFilter(const Kelm_FILE_VERSION* r, FirmwareInfoBetaFilterEnum beta)
{
    switch (beta) {
    case FirmwareInfoAllVersions:
        return true;
    case FirmwareInfoReleaseVersions:
        return !r->beta;
    case FirmwareInfoBetaVersions:
        return r->beta;
    }
    // Reached only for a value outside the enum, which keeps no record.
    return false;
}

bool passesUserFilter(const Kelm_FILE_VERSION* r, FirmwareInfoUserFilterEnum user)
{
    switch (user) {
    case FirmwareInfoAllUsers:
        return true;
    case FirmwareInfoPublicUsers:
        return r->status == Kelm_FILE_VERSION::StatusPublic || r->status == Kelm_FILE_VERSION::StatusBeta ||
               r->status == Kelm_FILE_VERSION::StatusDowngrade;
    case FirmwareInfoDeveloperUsers:
        return r->status == Kelm_FILE_VERSION::StatusDeveloper;
    case FirmwareInfoInternalUsers:
        return r->status == Kelm_FILE_VERSION::StatusInternal;
    }
    return false;
}

bool passesLanguage(const Kelm_FILE_VERSION* r, const QString& language)
{
    // "Default" matches records marked default; a record not so marked still passes if it lists a
    // language literally called "Default". An empty language matches every record.
    if (language.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 && r->default_)
        return true;
    if (language.isEmpty())
        return true;
    return r->languages.contains(language, Qt::CaseInsensitive);
}

} // namespace

QList<Kelm_FILE_VERSION*> FirmwareInfoJSON::getFirmwareInfoForDevice(const QString& device,
                                                                     const QString& language,
                                                                     FirmwareInfoBetaFilterEnum beta,
                                                                     FirmwareInfoUserFilterEnum user) const
{
    QList<Kelm_FILE_VERSION*> out;
    // The lookup is exact, and the keys are the lower-cased monitor names, so a device name in any
    // other case finds nothing.
    const auto group = m_firmwareVersionMap.constFind(device);
    if (group == m_firmwareVersionMap.constEnd())
        return out;
    for (Kelm_FILE_VERSION* r : *group) {
        if (passesLanguage(r, language) && passesBetaFilter(r, beta) && passesUserFilter(r, user))
            out.append(r);
    }
    return out;
}

QList<Kelm_FILE_VERSION*> FirmwareInfoJSON::getFirmwareInfoForDevices(const QList<QString>& devices,
                                                                      const QString& language,
                                                                      FirmwareInfoBetaFilterEnum beta,
                                                                      FirmwareInfoUserFilterEnum user) const
{
    QList<Kelm_FILE_VERSION*> out;
    const QStringList names(devices);
    for (auto it = m_firmwareVersionMap.constBegin(); it != m_firmwareVersionMap.constEnd(); ++it) {
        // An empty list means every monitor; otherwise names are compared case-insensitively.
        if (!names.isEmpty() && !names.contains(it.key(), Qt::CaseInsensitive))
            continue;
        QList<Kelm_FILE_VERSION*> found = getFirmwareInfoForDevice(it.key(), language, beta, user);
        // A monitor with nothing in the requested language falls back to its default records. For
        // example, asking for "de" where a monitor only has default records returns those default
        // records.
        if (found.isEmpty())
            found = getFirmwareInfoForDevice(it.key(), QStringLiteral("Default"), beta, user);
        out.append(found);
    }
    return out;
}

Kelm_FILE_VERSION* FirmwareInfoJSON::getFirmwareInfoForArchive(const QString& archiveName) const
{
    for (const QList<Kelm_FILE_VERSION*>& group : m_firmwareVersionMap) {
        for (Kelm_FILE_VERSION* r : group) {
            // The first exact, case-sensitive name match across all monitors is returned.
            if (r->name == archiveName)
                return r;
        }
    }
    return nullptr;
}

Kelm_FILE_VERSION* FirmwareInfoJSON::getDefaultFirmwareInfoForDevice(const QString& device) const
{
    // The first of the monitor's records decides.
    const QList<Kelm_FILE_VERSION*> records =
        getFirmwareInfoForDevices({device}, QString(), FirmwareInfoAllVersions, FirmwareInfoAllUsers);
    // Only the first record is examined: if the monitor's first record is not marked default, the
    // answer is null even when a later one is.
    return !records.isEmpty() && records.first()->default_ ? records.first() : nullptr;
}
