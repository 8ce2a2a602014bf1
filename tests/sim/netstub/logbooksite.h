#pragma once

#include "netstub.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

// The online logbook's pages on the HTTPS stand-in that a browser sees, and the browser's part
// in an authorization-code sign-in.
namespace LogbookSite {

// The authorization page: the user answers at once, and the page sends the browser back to the
// client's redirect URI with `redirectQuery` ("code=..." when approved, "error=..." when not).
inline NetStubRoute authorizationPage(const QByteArray& redirectQuery,
                                      const QString& path = QStringLiteral("/oauth/authorize"))
{
    NetStubRoute r;
    r.method = QStringLiteral("GET");
    r.path = path;
    r.authorizationRedirect = redirectQuery;
    return r;
}

// What the browser met on its way: the page's answer and where it pointed, then the answer of
// the page it was sent to (0 and empty when it was sent nowhere or got no answer).
struct Visit
{
    int pageStatus = 0;
    QUrl redirect;
    int redirectStatus = 0;
    QByteArray redirectBody;
};

namespace detail {
inline QNetworkReply* fetch(QNetworkAccessManager& manager, QNetworkRequest request, int timeoutMs)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return reply;
}
} // namespace detail

// Does what a browser does with the URL the client hands it: loads the page (trusting the
// stand-in's authority) and follows its redirect, here to the client's reply server over plain
// HTTP on this computer.
inline Visit visit(const QUrl& url, const QSslConfiguration& ssl, int timeoutMs = 5000)
{
    Visit visit;
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest page(url);
    page.setSslConfiguration(ssl);
    QNetworkReply* reply = detail::fetch(manager, page, timeoutMs);
    visit.pageStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    visit.redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    delete reply;
    if (!visit.redirect.isValid())
        return visit;
    reply = detail::fetch(manager, QNetworkRequest(url.resolved(visit.redirect)), timeoutMs);
    visit.redirectStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    visit.redirectBody = reply->readAll();
    delete reply;
    return visit;
}

} // namespace LogbookSite
