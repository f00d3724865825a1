/*
 * Sorts an address into a URL, a local file, a zip entry or a refusal, and percent-encodes
 * relative paths for URLs. parseTransferAddress() tries the jar form first, then the scheme, then
 * an absolute path, and the first that matches decides. The functions keep no state and work on
 * the text alone: no file is opened and no percent-encoding undone.
 */
#include "platform/transfer/transfer_address.h"

#include <algorithm>
#include <cctype>

namespace hm {

namespace {

// Only s is lowered, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

TransferAddress invalid(std::string why) {
    TransferAddress a;
    a.problem = std::move(why);
    return a;
}

// A scheme is letters, digits, "+", "-", "." before "://", starting with a letter.
std::string schemeOf(std::string_view s) {
    auto pos = s.find("://");
    if (pos == std::string_view::npos || pos == 0) return {};
    for (std::size_t i = 0; i < pos; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.') || (i == 0 && !std::isalpha(c))) return {};
    }
    std::string scheme(s.substr(0, pos));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

}  // namespace

TransferAddress parseTransferAddress(std::string_view s) {
    if (s.empty()) return invalid("empty address");
    // As a C string the address would end at the NUL and name something shorter.
    if (s.find('\0') != std::string_view::npos) return invalid("the address holds a NUL character");
    // Comes before schemeOf(), which returns an empty scheme here because of the colon after
    // "jar"; the address would then be refused as not an absolute path.
    if (startsWithNoCase(s, "jar:file://")) {
        std::string_view rest = s.substr(11);
        auto bang = rest.find("!/");
        if (bang == std::string_view::npos) return invalid("a jar address needs \"!/\" between the package and the entry");
        TransferAddress a;
        a.kind = TransferAddress::Kind::ZipEntry;
        a.path = std::string(rest.substr(0, bang));
        a.entry = std::string(rest.substr(bang + 2));
        if (a.path.empty()) return invalid("a jar address names no package file");
        if (a.entry.empty()) return invalid("a jar address names no entry");
        return a;
    }
    std::string scheme = schemeOf(s);
    if (scheme == "http" || scheme == "https") {
        if (s.size() <= scheme.size() + 3) return invalid("the URL names no host");
        TransferAddress a;
        a.kind = TransferAddress::Kind::Http;
        a.url = std::string(s);
        return a;
    }
    if (scheme == "file") {
        TransferAddress a;
        a.kind = TransferAddress::Kind::File;
        a.path = std::string(s.substr(7));
        // "file://localhost/x" names "/x".
        if (startsWithNoCase(a.path, "localhost/")) a.path = a.path.substr(9);
        if (a.path.empty()) return invalid("a file address names no file");
        return a;
    }
    if (!scheme.empty()) return invalid("unsupported address scheme \"" + scheme + "\"");
    // A plain path must be absolute: a bare name would be read from wherever the process was
    // started (an empty base URL followed by a file name, for instance).
    if (s.front() != '/') return invalid("the address has no scheme and is not an absolute path");
    TransferAddress a;  // a plain path
    a.kind = TransferAddress::Kind::File;
    a.path = std::string(s);
    return a;
}

std::string encodeUrlPath(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // Unsigned, so that bytes from 0x80 up still give hex indexes of 0 to 15. A "%" is encoded
    // too: "%20" becomes "%2520".
    for (unsigned char c : path) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace hm
