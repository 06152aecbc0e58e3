#pragma once

#include <QByteArray>
#include <QString>

namespace mvservice {

// PEM texts of a freshly made trust chain: a CA and a server certificate it signed.
struct TlsMaterial {
    QByteArray caPem;
    QByteArray certPem; // the server certificate followed by the CA, as a chain
    QByteArray keyPem;  // the server's private key
};

// A new CA and a server certificate for 127.0.0.1 and localhost (subjectAltName IP and DNS),
// valid from yesterday for 30 days. Empty texts and *error set when libcrypto fails.
TlsMaterial makeTlsMaterial(QString* error);

} // namespace mvservice
