#pragma once

#include <QString>
#include <QUrl>

struct SignedInUser;

namespace portal {

// The portal's sign-in page for a saved user; every value is percent-encoded.
QUrl signInPageUrl(const SignedInUser& user, const QString& deviceId);

// The portal's start page for this computer.
QUrl startPageUrl(const QString& deviceId);

// True when `origin` is the service's own origin: scheme https, same host and same port.
bool isServiceOrigin(const QUrl& origin);

} // namespace portal
