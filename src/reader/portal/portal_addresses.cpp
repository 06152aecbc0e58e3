#include "portal/portal_addresses.h"

#include "net/service_config.h"
#include "service/endpoints.h"
#include "store/user_store.h"

#include <QByteArray>
#include <utility>
#include <vector>

namespace portal {

namespace {

using Query = std::vector<std::pair<const char*, QString>>;

// Keys and order are the portal's; each value is encoded whole, so "&", "=", "+" or "#" in a
// name or password stay inside their own field.
QUrl pageUrl(const char* page, const Query& query) {
    QByteArray text = net::serviceBaseUrl().toUtf8() + "/selvor_dev/" + page + '?';
    bool first = true;
    for (const auto& [key, value] : query) {
        if (!first)
            text += '&';
        first = false;
        text += key;
        text += '=';
        text += QUrl::toPercentEncoding(value);
    }
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

} // namespace

QUrl signInPageUrl(const SignedInUser& user, const QString& deviceId) {
    return pageUrl("login_action.php", {{"id_klien", endpoints::kPartnerId},
                                        {"u", user.UserName},
                                        {"p", user.UserPassword},
                                        {"uid", deviceId},
                                        {"alert", QStringLiteral("true")}});
}

QUrl startPageUrl(const QString& deviceId) {
    return pageUrl("index.php", {{"id_klien", endpoints::kPartnerId}, {"uid", deviceId}});
}

bool isServiceOrigin(const QUrl& origin) {
    const QUrl service(net::serviceBaseUrl());
    const QString https = QStringLiteral("https");
    return origin.isValid() && service.isValid() && origin.scheme() == https && service.scheme() == https &&
           !origin.host().isEmpty() && origin.host().compare(service.host(), Qt::CaseInsensitive) == 0 &&
           origin.port(443) == service.port(443);
}

} // namespace portal
