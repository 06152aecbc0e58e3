/*
 * Builds a throwaway local PKI with OpenSSL: makeTlsMaterial makes two P-256 keys, a self-signed
 * CA certificate and a server certificate signed by that CA. makeCert fills serial, validity,
 * names and public key, adds extensions through addExt, then signs. The results are written to PEM
 * through memory BIOs. The unique_ptr aliases free every OpenSSL object on each return path.
 */
#include "tls.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace mvservice {

namespace {

// Turns an OpenSSL free function into a deleter type, so each unique_ptr alias below carries its
// matching free call.
template <auto Fn> struct Deleter {
    template <typename T> void operator()(T* p) const { Fn(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Name = std::unique_ptr<X509_NAME, Deleter<X509_NAME_free>>;

// Reads only the earliest error queued by libcrypto, so the text names the first failure rather
// than later follow-on ones.
QString opensslError(const char* what) {
    char buf[256] = {};
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLatin1(buf));
}

PKey makeKey() {
    // P-256 keeps generation instant and is accepted by OpenSSL, Qt and Chromium alike.
    return PKey(EVP_EC_gen("P-256"));
}

// Subject and issuer names hold a fixed organisation plus the given common name; a length of -1
// makes OpenSSL take the string up to its terminator.
Name makeName(const char* commonName) {
    Name name(X509_NAME_new());
    X509_NAME_add_entry_by_txt(name.get(), "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("mvservice"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return name;
}

// The context links the extension to the issuer, which "keyid:always" needs to copy the issuer's
// subject key identifier. X509_add_ext stores a copy, so the local extension is freed either way.
bool addExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

Cert makeCert(EVP_PKEY* key, const X509_NAME* subject, X509* issuerCert, const X509_NAME* issuerName,
              EVP_PKEY* issuerKey, bool isCa) {
    Cert cert(X509_new());
    X509* c = cert.get();
    // The version field counts from zero, so 2 marks an X.509 v3 certificate, which is required
    // for extensions.
    X509_set_version(c, 2);
    // A random serial: a browser that saw an earlier run's certificate must not confuse the two.
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 128-bit serial positive when it is encoded as a DER integer.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(c), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 30L * 24 * 3600);
    X509_set_subject_name(c, subject);
    X509_set_issuer_name(c, issuerName);
    X509_set_pubkey(c, key);
    // With no issuer certificate the CA signs itself, so the certificate is its own issuer for
    // extension lookup.
    X509* issuer = issuerCert ? issuerCert : c;
    bool ok = addExt(c, issuer, NID_subject_key_identifier, "hash");
    if (isCa) {
        ok = ok && addExt(c, issuer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
             addExt(c, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExt(c, issuer, NID_authority_key_identifier, "keyid:always") &&
             addExt(c, issuer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExt(c, issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
             addExt(c, issuer, NID_ext_key_usage, "serverAuth") &&
             addExt(c, issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // A null return frees the partly built certificate through the unique_ptr.
    if (!ok || X509_sign(c, issuerKey, EVP_sha256()) == 0)
        return nullptr;
    return cert;
}

// Copies the memory BIO's contents before the BIO is freed.
QByteArray bioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(n));
}

QByteArray certPem(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return bioText(bio.get());
}

QByteArray keyPem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    // The key is written without a cipher or passphrase.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio.get());
}

} // namespace

// The CA must exist first: the server certificate is signed with the CA key and takes its
// authority key identifier from the CA certificate.
TlsMaterial makeTlsMaterial(QString* error) {
    PKey caKey = makeKey();
    PKey serverKey = makeKey();
    if (!caKey || !serverKey) {
        *error = opensslError("key generation");
        return {};
    }
    Name caName = makeName("mvservice local CA");
    Name serverName = makeName("127.0.0.1");
    Cert ca = makeCert(caKey.get(), caName.get(), nullptr, caName.get(), caKey.get(), true);
    if (!ca) {
        *error = opensslError("CA certificate");
        return {};
    }
    Cert server = makeCert(serverKey.get(), serverName.get(), ca.get(), caName.get(), caKey.get(), false);
    if (!server) {
        *error = opensslError("server certificate");
        return {};
    }
    TlsMaterial m;
    m.caPem = certPem(ca.get());
    m.certPem = certPem(server.get()) + m.caPem;
    m.keyPem = keyPem(serverKey.get());
    return m;
}

} // namespace mvservice
