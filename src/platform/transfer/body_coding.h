// How the body of an HTTP answer is framed and coded, read from its headers in one place: its
// length ("Content-Length", which must name one number however often it is given, RFC 9112) and
// its content coding ("Content-Encoding"), undone here rather than by libcurl, so that a coded
// body that stops before the end of its coded stream (libcurl would take it as whole), a body
// that is not in the coding its header names, and a coding the client did not ask for are each
// an error instead of content. The client asks for gzip and deflate only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace hm {

// What the client puts in "Accept-Encoding".
inline constexpr const char* kAcceptedCodings = "gzip, deflate";

// Takes one "Content-Length" header value into `seen` (the number the answer's lines named so
// far, "" before the first): false when the value is not a number, or a list of numbers, that
// agrees with `seen`; then the answer's length cannot be trusted.
bool takeContentLength(std::string& seen, std::string_view value);

class BodyDecoder {
public:
    enum class Coding { Identity, Gzip, Deflate };

    // The coding named by the "Content-Encoding" header value (every header line of it joined
    // with ", "); "" in `problem` when it is one the client decodes, otherwise why not.
    static Coding codingOf(std::string_view header, std::string& problem);

    explicit BodyDecoder(Coding coding);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Takes bytes of the coded body and hands the decoded ones to `out`, which returns false to
    // stop. False when the body is damaged or `out` stopped; `problem()` then says why (empty
    // when `out` stopped).
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    bool feed(const char* data, std::size_t size, const Sink& out);
    // True when the body so far is whole: the coded stream reached its end (or nothing at all
    // arrived, or the coding is identity). Otherwise `problem()` says what is missing.
    bool finish();
    const std::string& problem() const { return problem_; }
    Coding coding() const { return coding_; }
    static const char* name(Coding coding);

private:
    bool start(bool raw);
    Coding coding_;
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool started_ = false;  // a coded byte arrived
    bool ended_ = false;    // the coded stream reached its end
    std::string head_;      // deflate: the first bytes, until it is known whether they are zlib-wrapped
    std::string problem_;
};

}  // namespace hm
