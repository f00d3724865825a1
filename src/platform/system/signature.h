// The publisher's signatures on update lists and the digests of the files they name: SHA-256 in
// its text form (64 lowercase hexadecimal digits) and Ed25519 verification, both on OpenSSL's EVP
// interface, plus the hexadecimal text form that keys and signatures travel in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

std::string sha256Hex(std::string_view data);

// A SHA-256 over data that arrives piece by piece (a download written as it comes).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* data, std::size_t size);
    std::string hex();  // the text form of the digest of everything so far; ends the hash

private:
    void* ctx_;
};

std::string toHex(const std::vector<std::uint8_t>& bytes);
// Exactly `size` bytes written as 2 * size hexadecimal digits (either case); none otherwise.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text, std::size_t size);

// True when `signature` (64 bytes) is the Ed25519 signature of `message` by `publicKey` (32 bytes).
bool ed25519Verify(const std::vector<std::uint8_t>& publicKey, std::string_view message,
                   const std::vector<std::uint8_t>& signature);

}  // namespace hm
