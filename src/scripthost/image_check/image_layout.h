// The outer layers of a module image: the PE headers, the sections and data directories, the CLI
// header, the metadata root and its streams. Reading them checks that each lies where the runtime
// will look for it, and gives the later checks the heaps and the bytes at an address.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hm::image_check {

struct Section {
    std::uint32_t va, virtualSize, rawOffset, rawSize;
};

struct Heap {
    std::span<const std::uint8_t> bytes;
    bool present = false;
};

class ImageLayout {
public:
    // Reads and checks the headers, then the metadata root and its streams; throws a Fault.
    explicit ImageLayout(std::span<const std::uint8_t> image);

    // The bytes at an address of the image, all within one section's raw data.
    std::span<const std::uint8_t> at(std::uint32_t rva, std::uint32_t size, const std::string& what) const;
    // The bytes from an address to the end of its section.
    std::span<const std::uint8_t> from(std::uint32_t rva, const std::string& what) const;

    std::uint32_t entryPoint() const { return entryPoint_; }
    std::span<const std::uint8_t> resources() const { return resources_; }
    const Heap& tables() const { return tables_; }
    const Heap& strings() const { return strings_; }
    const Heap& userStrings() const { return userStrings_; }
    const Heap& guids() const { return guids_; }
    const Heap& blobs() const { return blobs_; }

private:
    void readHeaders();
    void readMetadataRoot();

    std::span<const std::uint8_t> image_;
    std::vector<Section> sections_;
    std::uint32_t metadataRva_ = 0, metadataSize_ = 0, flags_ = 0, entryPoint_ = 0, resourcesRva_ = 0, resourcesSize_ = 0;
    std::span<const std::uint8_t> metadata_, resources_;
    Heap tables_, strings_, userStrings_, guids_, blobs_;
};

}  // namespace hm::image_check
