/*
 * Builds the portal's page addresses from the service base URL and decides whether an origin is
 * the service's own. Both page builders go through pageUrl, which form-encodes the query pairs in
 * the order given and appends them to the selvor_dev path.
 */
#include "portal/portal_addresses.h"

#include "net/http_client.h"
#include "net/service_config.h"
#include "service/endpoints.h"
#include "store/user_store.h"

#include <QByteArray>
#include <utility>
#include <vector>

namespace portal {

namespace {

using Query = std::vector<std::pair<QString, QString>>;

// Keys and order are the portal's; each value is encoded whole, as form fields are, so "&", "=",
// "+" or "#" in a name or password stay inside their own field.
QUrl pageUrl(const char* page, const Query& query) {
    // In StrictMode an encoding that can't be parsed yields an invalid QUrl rather than a repaired
    // one.
    return QUrl::fromEncoded(net::serviceBaseUrl().toUtf8() + "/selvor_dev/" + page + '?' +
                                 net::encodeForm(query),
                             QUrl::StrictMode);
}

} // namespace

QUrl signInPageUrl(const SignedInUser& user, const QString& deviceId) {
    // The user's name and password travel in this address's query string.
    return pageUrl("login_action.php", {{QStringLiteral("id_klien"), endpoints::kPartnerId},
                                        {QStringLiteral("u"), user.UserName},
                                        {QStringLiteral("p"), user.UserPassword},
                                        {QStringLiteral("uid"), deviceId},
                                        {QStringLiteral("alert"), QStringLiteral("true")}});
}

QUrl startPageUrl(const QString& deviceId) {
    return pageUrl("index.php",
                   {{QStringLiteral("id_klien"), endpoints::kPartnerId}, {QStringLiteral("uid"), deviceId}});
}

// Every check must hold: both URLs valid, both https, a non-empty host matching without regard to
// case, and the same port.
bool isServiceOrigin(const QUrl& origin) {
    const QUrl service(net::serviceBaseUrl());
    const QString https = QStringLiteral("https");
    return origin.isValid() && service.isValid() && origin.scheme() == https && service.scheme() == https &&
           !origin.host().isEmpty() && origin.host().compare(service.host(), Qt::CaseInsensitive) == 0 &&
           origin.port(443) == service.port(443);
}

} // namespace portal
