// What an address given to a transfer names: an http(s) URL, a file (a "file://" URL or an
// absolute plain path), an entry of a zip package ("jar:file://<package>!/<entry>"), or nothing usable (with
// the reason). Addresses come from server files and scripts, so this is the one place they are
// taken apart.
#pragma once

#include <string>
#include <string_view>

namespace hm {

struct TransferAddress {
    enum class Kind { Http, File, ZipEntry, Invalid };
    Kind kind = Kind::Invalid;
    std::string url;      // Http: the whole URL
    std::string path;     // File: the file; ZipEntry: the package file
    std::string entry;    // ZipEntry: the entry's name inside the package
    std::string problem;  // Invalid: why
};

TransferAddress parseTransferAddress(std::string_view address);

// A relative file path made fit for the path of an http(s) URL: every byte but the unreserved
// ones (letters, digits, "-", ".", "_", "~") and the "/" between folders is percent-encoded, so
// "my icon.png" becomes "my%20icon.png".
std::string encodeUrlPath(std::string_view path);

}  // namespace hm
