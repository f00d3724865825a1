// MD5 digests (RFC 1321) in their text form: 32 lowercase hexadecimal digits, two per byte.
// Built on OpenSSL's EVP interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hm {

std::string md5Hex(std::string_view data);
// Streams the file; throws std::runtime_error with the cause when it cannot be read.
std::string md5HexOfFile(const std::string& path);

}  // namespace hm
