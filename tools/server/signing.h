// The publisher's side of signed updates: Ed25519 key pairs made with OpenSSL (the private key as
// a PKCS#8 PEM file, kept by whoever publishes; the public key as the 64 hexadecimal digits that a
// client build trusts) and the detached signatures of the lists.
#pragma once

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace hm {

class SigningKey {
public:
    // A fresh key pair.
    static SigningKey generate();
    // Reads a private key file as keygen writes it; throws PublishRefused.
    static SigningKey load(const std::string& path);

    std::string privatePem() const;
    std::string publicHex() const;
    // The signature text of a list (128 hexadecimal digits), as its ".sig" file holds it.
    std::string signList(const std::string& listName, std::string_view text) const;

private:
    explicit SigningKey(EVP_PKEY* key);
    std::shared_ptr<EVP_PKEY> key_;
};

// Writes a new key pair: the private key readable by its owner only. Refuses to replace a file.
// Returns the public key's text.
std::string writeKeyPair(const std::string& privatePath, const std::string& publicPath);

}  // namespace hm
