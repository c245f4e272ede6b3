/*
 * Builds X.509 certificates in memory with OpenSSL and hands them out as PEM text. make() creates
 * a key and a certificate and signs it with the issuer's key or its own, so a CA has to exist
 * before the leaves under it. toIdentity() copies both halves into Qt byte arrays, after which
 * release() can free the OpenSSL objects. The whole set is built on the first call of
 * TestPki::instance(), and later calls return the same object.
 */
#include "support/tls/test_pki.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace {

// Plain pointers with no destructor: a copy shares the same objects, so release() must run once
// per make() result.
struct Made
{
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
};

EVP_PKEY *newKey()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("EC key generation failed");
    return key;
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The "hash" value of the subject key identifier is computed from the subject's public key,
    // which OpenSSL finds through this context. The key must therefore be set on the certificate
    // before that extension is added.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("bad certificate extension");
    // The certificate stores its own copy, appended at the end (-1), so the extension is still
    // ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Signs a certificate for the subject with the issuer's key (self-signed when issuer is null).
Made make(const char *commonName, const Made *issuer, bool ca, long notBeforeDays,
          long notAfterDays, const char *names = "DNS:localhost,IP:127.0.0.1")
{
    static long serial = 1;
    Made made;
    made.key = newKey();
    made.cert = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(made.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(made.cert), serial++);
    // Both limits are offsets from now in seconds, so -10 and -1 days give a window that closed
    // yesterday.
    X509_gmtime_adj(X509_getm_notBefore(made.cert), notBeforeDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(made.cert), notAfterDays * 86400);
    X509_set_pubkey(made.cert, made.key);
    X509_NAME *name = X509_get_subject_name(made.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509 *issuerCert = issuer ? issuer->cert : made.cert;
    X509_set_issuer_name(made.cert, X509_get_subject_name(issuerCert));
    if (ca) {
        addExtension(made.cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(made.cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(made.cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(made.cert, issuerCert, NID_subject_alt_name, names);
        addExtension(made.cert, issuerCert, NID_ext_key_usage, "serverAuth");
    }
    addExtension(made.cert, issuerCert, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers all the fields set above; changing one
    // afterwards would invalidate it.
    if (!X509_sign(made.cert, issuer ? issuer->key : made.key, EVP_sha256()))
        throw std::runtime_error("certificate signing failed");
    return made;
}

TestIdentity toIdentity(const Made &made)
{
    TestIdentity identity;
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, made.cert);
    char *data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own buffer, so the bytes are copied before the BIO is
    // freed.
    identity.certificatePem = QByteArray(data, size);
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, made.key, nullptr, nullptr, 0, nullptr, nullptr);
    size = BIO_get_mem_data(bio, &data);
    identity.keyPem = QByteArray(data, size);
    BIO_free(bio);
    return identity;
}

void release(Made &made)
{
    X509_free(made.cert);
    EVP_PKEY_free(made.key);
}

} // namespace

const TestPki &TestPki::instance()
{
    static const TestPki pki = [] {
        TestPki result;
        Made caA = make("Halvestra Test CA A", nullptr, true, -1, 30);
        Made caB = make("Halvestra Test CA B", nullptr, true, -1, 30);
        Made leafA = make("localhost", &caA, false, -1, 30);
        Made leafB = make("localhost", &caB, false, -1, 30);
        Made expired = make("localhost", &caA, false, -10, -1);
        Made self = make("localhost", nullptr, false, -1, 30);
        Made elsewhere = make("elsewhere.test", &caA, false, -1, 30, "DNS:elsewhere.test");
        result.caA = toIdentity(caA);
        result.caB = toIdentity(caB);
        result.leafA = toIdentity(leafA);
        result.leafB = toIdentity(leafB);
        result.expiredA = toIdentity(expired);
        result.selfSigned = toIdentity(self);
        result.otherNameA = toIdentity(elsewhere);
        for (Made *made : {&caA, &caB, &leafA, &leafB, &expired, &self, &elsewhere})
            release(*made);
        return result;
    }();
    return pki;
}
