#pragma once

#include <QString>

// Where the online logbook service is and how the program names itself to it. All of it is
// configuration in the settings store, so that tests and test installations can point the
// program elsewhere; the client secret has no built-in value.
namespace LogbookConfig {

// Settings "Online Logbook Host" (default the production service) and
// "Online Logbook Development Host": a bare host name, optionally with ":port".
QString host();
QString developmentHost();

// "https://<host>/": the prefix of every request to the service.
QString baseUrl(const QString& host);
// The token endpoint: baseUrl(host) + "oauth/access_token".
QString tokenUrl(const QString& host);

// Setting "Online Logbook Web Host": the host of the logbook's web pages for people (the
// sign-in page, the rankings), default the production site.
QString webHost();
// Setting "Online Logbook Support Address": the support desk's e-mail address offered in the
// logbook's error messages.
QString supportEmail();

// Settings "Online Logbook Client ID" and "Online Logbook Client Secret", empty by default.
QString clientId();
QString clientSecret();

} // namespace LogbookConfig
