#include "signinfailure.h"

#include "o0abstractstore.h"

#include <QCoreApplication>
#include <QNetworkReply>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("OnlineLogbookOAuth2JSON", text);
}
} // namespace

SignInFailure SignInFailure::fromCode(int code, const QString& user)
{
    switch (code) {
    case QNetworkReply::HostNotFoundError:
        return {code, tr("Unable to Connect to Host")};
    case QNetworkReply::ProtocolInvalidOperationError:
        return {code, tr("Unable to log in.  Please try again.")};
    case QNetworkReply::SslHandshakeFailedError:
        // The generic text alone would hide that nothing was sent: the server was not trusted.
        return {code, tr("Error in Logbook Server message response") + QStringLiteral(": ") +
                          tr("the server's certificate was not accepted")};
    case QNetworkReply::AuthenticationRequiredError:
        return {code, tr("Invalid Username or Password") + tr(" - Username: ") + user};
    default:
        return {code, tr("Error in Logbook Server message response")};
    }
}

SignInFailure SignInFailure::fromStore(O0AbstractStore* store, const QString& user)
{
    // Stored as decimal text; read as a number and truncated, 0 when missing or not a number.
    const double stored = store ? store->value(QStringLiteral("error")).toDouble() : 0.0;
    const int code = (stored >= -2147483648.0 && stored <= 2147483647.0) ? static_cast<int>(stored) : 0;
    return fromCode(code, user);
}
