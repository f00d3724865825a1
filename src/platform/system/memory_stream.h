// An in-memory byte stream: bytes kept whole in memory until the stream is closed.
#pragma once

#include <cstdint>
#include <vector>

namespace hm {

class MemoryStream {
public:
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    bool isOpen() const { return open_; }
    void Close() {
        open_ = false;
        bytes_.clear();
        bytes_.shrink_to_fit();
    }

private:
    std::vector<std::uint8_t> bytes_;
    bool open_ = true;
};

}  // namespace hm
