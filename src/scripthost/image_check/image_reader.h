// The reading core of the module image check: little-endian and compressed integers read within
// one byte range, where reading past its end, or any other fault found, is thrown as a Fault that
// the check turns into its answer in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace hm::image_check {

struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& what) { throw Fault(what); }

// Little-endian reads within a byte range; reading past its end is a fault.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, const char* what) : bytes_(bytes), what_(what) {}
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return bytes_.size() - pos_; }
    bool done() const { return pos_ == bytes_.size(); }
    void seek(std::size_t p) {
        if (p > bytes_.size()) failHere(" ends too early");
        pos_ = p;
    }
    void skip(std::size_t n) { seek(need(n) + n); }
    std::uint8_t u8() {
        std::size_t p = need(1);
        pos_ = p + 1;
        return bytes_[p];
    }
    std::uint16_t u16() {
        std::size_t p = need(2);
        pos_ += 2;
        return static_cast<std::uint16_t>(bytes_[p] | bytes_[p + 1] << 8);
    }
    std::uint32_t u32() {
        std::size_t p = need(4);
        pos_ += 4;
        return static_cast<std::uint32_t>(bytes_[p]) | static_cast<std::uint32_t>(bytes_[p + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[p + 2]) << 16 | static_cast<std::uint32_t>(bytes_[p + 3]) << 24;
    }
    std::uint64_t u64() {
        std::uint64_t lo = u32();
        return lo | static_cast<std::uint64_t>(u32()) << 32;
    }
    // ECMA-335 compressed unsigned integer (1, 2 or 4 bytes).
    std::uint32_t compressed() {
        std::uint8_t b = u8();
        if ((b & 0x80) == 0) return b;
        if ((b & 0xC0) == 0x80) return static_cast<std::uint32_t>(b & 0x3F) << 8 | u8();
        if ((b & 0xE0) == 0xC0) {
            std::uint32_t v = static_cast<std::uint32_t>(b & 0x1F) << 24;
            v |= static_cast<std::uint32_t>(u8()) << 16;
            v |= static_cast<std::uint32_t>(u8()) << 8;
            return v | u8();
        }
        failHere(" holds a malformed compressed integer");
    }
    // The next byte, left unread.
    std::uint8_t peek() {
        std::size_t p = pos_;
        std::uint8_t b = u8();
        pos_ = p;
        return b;
    }

private:
    std::size_t need(std::size_t n) const {
        if (n > left()) failHere(" ends too early");
        return pos_;
    }
    // The fault named after what is read: the name is put in front of the text, not the text
    // appended to a copy of the name, whose length the compiler's bounds check cannot follow.
    [[noreturn]] void failHere(const char* text) const { fail(what_ + std::string(text)); }
    std::span<const std::uint8_t> bytes_;
    const char* what_;
    std::size_t pos_ = 0;
};

}  // namespace hm::image_check
