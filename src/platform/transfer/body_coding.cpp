/*
 * Turns a body that arrives in pieces back into plain bytes. codingOf() reads the coding from the
 * header; feed() inflates each piece through one zlib stream kept between calls and passes the
 * output on in blocks of at most 64 KiB; finish() tells whether the coded stream reached its end.
 * The zlib stream is opened only once enough bytes are there to choose its format. A decoding
 * error is kept in problem_, after which feed() and finish() return false.
 */
#include "platform/transfer/body_coding.h"

#include <zlib.h>

#include <cctype>
#include <vector>

#include "platform/system/log.h"
#include "platform/transfer/zlib_library.h"

namespace hm {

struct BodyDecoder::Stream {
    z_stream z{};
    // Set once inflateInit2 has succeeded, so that the destructor ends only a stream that was set
    // up.
    bool open = false;
    ~Stream() {
        if (open) inflateEnd(&z);
    }
};

namespace {
constexpr std::size_t kOutPiece = std::size_t{64} << 10;

std::string lowerTrimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    std::string out(s);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

// The first valid number is kept in seen, and later ones, in this value or in further calls, must
// equal it. "5, 05" agrees and leaves "5"; "5, 6" does not agree.
bool takeContentLength(std::string& seen, std::string_view value) {
    bool agrees = true;
    std::size_t start = 0;
    // With <=, an empty value and the empty item after a trailing comma are looked at too, and
    // both give false.
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) comma = value.size();
        std::string_view v = value.substr(start, comma - start);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
        // Leading zeros name the same number; the digits are compared without them.
        while (v.size() > 1 && v.front() == '0') v.remove_prefix(1);
        // At most 19 digits, so an accepted number fits an unsigned 64-bit integer.
        if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string_view::npos) {
            agrees = false;
        } else if (seen.empty()) {
            seen = std::string(v);
        } else if (seen != v) {
            agrees = false;
        }
        start = comma + 1;
    }
    return agrees;
}

const char* BodyDecoder::name(Coding coding) {
    switch (coding) {
        case Coding::Identity: return "identity";
        case Coding::Gzip: return "gzip";
        case Coding::Deflate: return "deflate";
    }
    return "identity";
}

// Identity is returned both for an uncoded answer and for a refused one; only a non-empty problem
// tells them apart.
BodyDecoder::Coding BodyDecoder::codingOf(std::string_view header, std::string& problem) {
    problem.clear();
    std::vector<std::string> codings;
    std::size_t start = 0;
    while (start <= header.size()) {
        std::size_t comma = header.find(',', start);
        if (comma == std::string_view::npos) comma = header.size();
        std::string token = lowerTrimmed(header.substr(start, comma - start));
        // Identity changes nothing, so "identity, gzip" counts as gzip alone.
        if (!token.empty() && token != "identity") codings.push_back(std::move(token));
        start = comma + 1;
    }
    if (codings.empty()) return Coding::Identity;
    if (codings.size() > 1) {
        problem = "the answer is in several codings over one another (" + logQuote(header, 80) +
                  "), which the client does not decode";
        return Coding::Identity;
    }
    if (codings[0] == "gzip" || codings[0] == "x-gzip") return Coding::Gzip;
    if (codings[0] == "deflate") return Coding::Deflate;
    problem = "the answer is in the coding " + logQuote(codings[0], 40) + ", which the client did not ask for (it asks for " +
              kAcceptedCodings + ")";
    return Coding::Identity;
}

BodyDecoder::BodyDecoder(Coding coding) : coding_(coding), stream_(std::make_unique<Stream>()) {}

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::start(bool raw) {
    // In zlib's window bits, 15 is the largest window, 16 more selects the gzip wrapper and a
    // negative value means deflate data without a wrapper.
    const int bits = coding_ == Coding::Gzip ? 15 + 16 : raw ? -15 : 15;
    if (std::string error; !zlibLibrary().load(error)) {
        problem_ = "cannot decode the " + std::string(name(coding_)) + "-coded answer: " + error;
        return false;
    }
    if (inflateInit2(&stream_->z, bits) != Z_OK) {
        problem_ = "cannot start decoding the " + std::string(name(coding_)) + "-coded answer";
        return false;
    }
    stream_->open = true;
    return true;
}

// False means that decoding failed or that the sink refused the bytes; a refusal leaves problem_
// empty.
bool BodyDecoder::feed(const char* data, std::size_t size, const Sink& out) {
    if (!problem_.empty()) return false;
    if (coding_ == Coding::Identity || size == 0) return size == 0 || out(data, size);
    started_ = true;
    std::string_view in(data, size);
    std::string joined;
    if (!stream_->open) {
        bool raw = false;
        if (coding_ == Coding::Deflate) {
            // "deflate" is meant to be zlib-wrapped; servers that send the bare stream are met
            // too, told apart by the zlib header's check bits.
            head_.append(data, size);
            // One byte cannot settle the format, so it stays in head_ until the next call; if none
            // follows, finish() reports a cut-off stream.
            if (head_.size() < 2) return true;
            const auto b0 = static_cast<unsigned char>(head_[0]), b1 = static_cast<unsigned char>(head_[1]);
            // A zlib header has 8 in its low four bits and is a multiple of 31 as a 16-bit number:
            // 0x78 0x9c gives 30876 = 31 * 996, so it is wrapped.
            raw = (b0 & 0x0f) != 8 || (b0 * 256 + b1) % 31 != 0;
            joined.swap(head_);
            in = joined;
        }
        if (!start(raw)) return false;
    }
    z_stream& z = stream_->z;
    char buffer[kOutPiece];
    while (!in.empty()) {
        // Checked only when more bytes are there, so a stream that ends exactly with a piece
        // leaves ended_ set for finish().
        if (ended_) {
            // Another gzip member may follow (RFC 1952); anything else after the end is damage.
            if (coding_ != Coding::Gzip) {
                problem_ = "the " + std::string(name(coding_)) + "-coded answer has bytes after the end of its coded stream";
                return false;
            }
            inflateReset(&z);
            ended_ = false;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        // zlib's count may be narrower than size_t, so larger input goes in by parts of at most 1
        // GiB.
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), 1u << 30));
        const std::size_t offered = z.avail_in;
        int rc = Z_OK;
        // A full buffer can mean that zlib still holds output, so the loop goes on even when the
        // input is used up.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that no progress was possible, as when the last round filled
            // the buffer exactly and nothing is left.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                problem_ = "the " + std::string(name(coding_)) + "-coded answer is damaged" +
                           (z.msg ? std::string(" (") + z.msg + ")" : std::string());
                return false;
            }
            const std::size_t produced = sizeof buffer - z.avail_out;
            if (produced > 0 && !out(buffer, produced)) return false;
            if (rc == Z_STREAM_END) break;
        } while (z.avail_out == 0 || (z.avail_in > 0 && rc == Z_OK));
        in.remove_prefix(offered - z.avail_in);
        if (rc == Z_STREAM_END) ended_ = true;
        else if (rc == Z_BUF_ERROR && z.avail_in > 0) {
            problem_ = "the " + std::string(name(coding_)) + "-coded answer cannot be decoded";
            return false;
        }
    }
    return true;
}

bool BodyDecoder::finish() {
    if (!problem_.empty()) return false;
    // A coded answer without a single byte counts as complete and empty.
    if (coding_ == Coding::Identity || !started_ || ended_) return true;
    problem_ = "the " + std::string(name(coding_)) + "-coded answer ends before the end of its coded stream";
    return false;
}

}  // namespace hm
