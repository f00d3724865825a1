// A private certificate authority and server certificates made at run time with OpenSSL, for
// tests against TLS servers: a good certificate for 127.0.0.1, an expired one, one for another
// host name, and one signed by an authority that the client does not trust.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace hm::test {

class CertificateAuthority {
public:
    explicit CertificateAuthority(const std::string& name) : key_(newKey()), cert_(X509_new(), X509_free) {
        fill(cert_.get(), name, key_.get(), nullptr, nullptr, 0, 3650);
        extend(cert_.get(), cert_.get(), NID_basic_constraints, "critical,CA:TRUE");
        extend(cert_.get(), cert_.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        sign(cert_.get(), key_.get());
    }

    // Writes the authority's certificate (the client's CA bundle).
    void writeCertificate(const std::string& path) const { writeCert(path, cert_.get()); }

    // Issues a server certificate for `subjectAltName` (e.g. "IP:127.0.0.1,DNS:localhost"),
    // valid from `fromDays` to `toDays` relative to now, and writes it and its key.
    void issue(const std::string& subjectAltName, const std::string& certPath, const std::string& keyPath,
               long fromDays = -1, long toDays = 30) const {
        Key key = newKey();
        Cert cert(X509_new(), X509_free);
        fill(cert.get(), "hollowmere test server", key.get(), cert_.get(), key_.get(), fromDays, toDays);
        extend(cert.get(), cert_.get(), NID_subject_alt_name, subjectAltName.c_str());
        extend(cert.get(), cert_.get(), NID_basic_constraints, "critical,CA:FALSE");
        extend(cert.get(), cert_.get(), NID_ext_key_usage, "serverAuth");
        sign(cert.get(), key_.get());
        writeCert(certPath, cert.get());
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(keyPath.c_str(), "wb"), std::fclose);
        if (!f || !PEM_write_PrivateKey(f.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
            throw std::runtime_error("cannot write " + keyPath);
    }

private:
    using Key = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)>;
    using Cert = std::unique_ptr<X509, void (*)(X509*)>;

    static Key newKey() {
        EVP_PKEY* k = EVP_EC_gen("P-256");
        if (!k) throw std::runtime_error("cannot make a key");
        return Key(k, EVP_PKEY_free);
    }
    static void fill(X509* c, const std::string& name, EVP_PKEY* key, X509* issuer, EVP_PKEY*, long fromDays,
                     long toDays) {
        static long serial = 1;
        X509_set_version(c, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
        X509_gmtime_adj(X509_getm_notBefore(c), fromDays * 86400L);
        X509_gmtime_adj(X509_getm_notAfter(c), toDays * 86400L);
        X509_set_pubkey(c, key);
        X509_NAME* n = X509_get_subject_name(c);
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
        X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : n);
    }
    static void extend(X509* c, X509* issuer, int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, issuer, c, nullptr, nullptr, 0);
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!e) throw std::runtime_error(std::string("bad certificate extension ") + value);
        X509_add_ext(c, e, -1);
        X509_EXTENSION_free(e);
    }
    static void sign(X509* c, EVP_PKEY* key) {
        if (!X509_sign(c, key, EVP_sha256())) throw std::runtime_error("cannot sign a certificate");
    }
    static void writeCert(const std::string& path, X509* c) {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
        if (!f || !PEM_write_X509(f.get(), c)) throw std::runtime_error("cannot write " + path);
    }

    Key key_;
    Cert cert_;
};

}  // namespace hm::test
