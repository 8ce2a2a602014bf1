#pragma once

#include "netstub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Routes of the firmware web API ("/api/...") and the firmware download site ("/files/...")
// on the HTTPS stand-in. `authorization` is the Authorization header the API demands
// ("Basic " + Base64 of "user:password"); empty lets every request in.
namespace FirmwareSite {

inline QByteArray basic(const QByteArray& user, const QByteArray& password)
{
    return "Basic " + (user + ":" + password).toBase64();
}

inline NetStubRoute api(const QString& method, const QString& path, const QByteArray& json,
                        const QByteArray& authorization = {}, int status = 200)
{
    NetStubRoute r = NetStubRoute::json(method, "/api/" + path, json, status);
    r.requireAuthorization = authorization;
    return r;
}

// The latest firmware list: {"data": entries}.
inline NetStubRoute latestList(const QJsonArray& entries, const QByteArray& authorization = {})
{
    return api("GET", "firmware/latest", QJsonDocument(QJsonObject{{"data", entries}}).toJson(),
               authorization);
}

inline NetStubRoute optionalList(const QJsonArray& entries, const QByteArray& authorization = {})
{
    return api("GET", "firmware/latest/optional", QJsonDocument(QJsonObject{{"data", entries}}).toJson(),
               authorization);
}

// The password check answers with the firmware types the password unlocks.
inline NetStubRoute passwordCheck(const QStringList& types, const QByteArray& authorization = {})
{
    return api("POST", "firmware/check",
               QJsonDocument(QJsonObject{{"types", QJsonArray::fromStringList(types)}}).toJson(),
               authorization);
}

inline NetStubRoute utilityInfo(const QJsonArray& versions, const QByteArray& authorization = {})
{
    return api("GET", "velmarix-utility", QJsonDocument(QJsonObject{{"data", versions}}).toJson(),
               authorization);
}

inline NetStubRoute downloadAnnouncement(const QByteArray& authorization = {})
{
    return api("POST", "firmware/download", "{}", authorization);
}

inline NetStubRoute updateReport(const QByteArray& authorization = {})
{
    return api("POST", "firmware/update", "{}", authorization);
}

// One archive of the download site at "/files/<name>".
inline NetStubRoute archive(const QString& name, const QByteArray& bytes)
{
    NetStubRoute r;
    r.method = "GET";
    r.path = "/files/" + name;
    r.body = bytes;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-7z-compressed")));
    return r;
}

} // namespace FirmwareSite
