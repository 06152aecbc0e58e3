#pragma once

#include "catalogue.h"
#include "http_server.h"

#include <QByteArray>

namespace mvservice {

// The portal's start page (query id_klien, uid): sign-in form and catalogue.
QByteArray portalStartPage(const Catalogue& catalogue, const NameValues& query);

// The sign-in page (query id_klien, u, p, uid, alert): signs in and, with alert=true, reports the
// result to the reader as a LOGIN-TRUE dialog.
QByteArray portalLoginPage(const Catalogue& catalogue, const NameValues& query);

} // namespace mvservice
