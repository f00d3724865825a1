/*
 * Reads a PE image's headers, then its CLI header, then its metadata root, and fails at the first
 * value that is out of range. The section list built on the way is what at and from use to turn
 * relative virtual addresses into file bytes, so it must be filled before either is called. The
 * metadata, resources and heaps are kept as views into the image passed in, not as copies, so that
 * memory must outlive the layout.
 */
#include "scripthost/image_check/image_layout.h"

#include <algorithm>
#include <array>
#include <utility>

#include "scripthost/image_check/image_reader.h"

namespace hm::image_check {

namespace {

// Walks the whole heap as one run of text; the zero terminators pass as one-byte characters. A
// sequence cut short by a terminator fails, since zero is no continuation byte.
void checkUtf8(std::span<const std::uint8_t> s) {
    for (std::size_t i = 0; i < s.size();) {
        std::uint8_t b = s[i];
        // Gives the number of continuation bytes the lead byte calls for, or -1 for a byte that
        // cannot lead: 0xC3 gives 1, so the pair C3 A9 moves the index on by 2.
        int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // 0xC0 and 0xC1 could only spell ASCII in two bytes, so they are refused. The length test
        // comes before the loop below reads ahead.
        if (more < 0 || (more == 1 && b < 0xC2) || i + more >= s.size()) fail("the string heap holds text that is not UTF-8");
        for (int k = 1; k <= more; ++k)
            if ((s[i + k] & 0xC0) != 0x80) fail("the string heap holds text that is not UTF-8");
        i += 1 + more;
    }
}

}  // namespace

// The order matters: readMetadataRoot resolves its address through the sections and the metadata
// range that readHeaders stores.
ImageLayout::ImageLayout(std::span<const std::uint8_t> image) : image_(image) {
    readHeaders();
    readMetadataRoot();
}

// Collects the data directories first but resolves them only after the section table is read,
// because at searches the sections.
void ImageLayout::readHeaders() {
    Reader r(image_, "the file");
    if (image_.size() < 0x40 || image_[0] != 'M' || image_[1] != 'Z') fail("it is not a PE file (no MZ header)");
    r.seek(0x3C);
    std::uint32_t peAt = r.u32();
    r.seek(peAt);
    if (r.u32() != 0x00004550) fail("the PE signature is missing");
    r.skip(2);  // machine
    std::uint16_t sections = r.u16();
    // Passes over the timestamp and the symbol table's pointer and count.
    r.skip(12);
    std::uint16_t optionalSize = r.u16();
    r.skip(2);  // characteristics
    std::size_t optionalAt = r.pos();
    std::uint16_t magic = r.u16();
    std::size_t directoriesAt;
    // The magic number tells PE32 from PE32+, whose wider fields push the directories 16 bytes
    // further on.
    if (magic == 0x10B)
        directoriesAt = optionalAt + 96;
    else if (magic == 0x20B)
        directoriesAt = optionalAt + 112;
    else
        fail("the PE optional header has an unknown magic number");
    // The directory count is the four-byte field just before the first directory.
    r.seek(directoriesAt - 4);
    std::uint32_t directoryCount = r.u32();
    // At least 15 are needed because the CLI header is entry 14; more than 16 would overrun the
    // array below.
    if (directoryCount < 15 || directoryCount > 16) fail("the PE header lists " + std::to_string(directoryCount) + " data directories");
    // With 16 directories in PE32 this needs 96 + 128 = 224 bytes of optional header.
    if (directoriesAt + directoryCount * 8 > optionalAt + optionalSize) fail("the PE data directories overrun the optional header");
    std::array<std::pair<std::uint32_t, std::uint32_t>, 16> directories{};
    r.seek(directoriesAt);
    for (std::uint32_t i = 0; i < directoryCount; ++i) {
        directories[i].first = r.u32();
        directories[i].second = r.u32();
    }
    std::uint32_t cliRva = directories[14].first, cliSize = directories[14].second;
    // The section table follows the optional header at its declared size, wherever the directories
    // ended.
    r.seek(optionalAt + optionalSize);
    if (sections == 0 || sections > 96) fail("the PE header lists " + std::to_string(sections) + " sections");
    for (int i = 0; i < sections; ++i) {
        std::size_t at = r.pos();
        r.skip(8);  // name
        Section s;
        s.virtualSize = r.u32();
        s.va = r.u32();
        s.rawSize = r.u32();
        s.rawOffset = r.u32();
        // A section header takes 40 bytes, of which only the first 24 are read here.
        r.seek(at + 40);
        if (s.rawSize && (s.rawOffset > image_.size() || s.rawSize > image_.size() - s.rawOffset))
            fail("section " + std::to_string(i + 1) + " lies outside the file");
        // Summed in 64 bits so that the overflow shows: 0xFFFFF000 plus 0x2000 would wrap to
        // 0x1000 in 32 bits.
        if (static_cast<std::uint64_t>(s.va) + std::max(s.virtualSize, s.rawSize) > 0xFFFFFFFFull)
            fail("section " + std::to_string(i + 1) + " has an impossible address");
        sections_.push_back(s);
    }
    // Every directory the runtime may read lies within a section (the certificate table is
    // a file range instead); the debug directory's entries point at data within the file.
    static const char* directoryNames[] = {"export", "import", "resource", "exception", "certificate",
                                           "relocation", "debug", "architecture", "global pointer", "TLS",
                                           "load configuration", "bound import", "import address", "delay import",
                                           "CLI header", "reserved"};
    for (std::uint32_t i = 0; i < directoryCount; ++i) {
        auto [rva, size] = directories[i];
        if (!rva && !size) continue;
        std::string what = std::string("the ") + directoryNames[i] + " directory";
        if (i == 4) {
            if (rva > image_.size() || size > image_.size() - rva) fail(what + " lies outside the file");
            continue;
        }
        auto bytes = at(rva, size, what);
        if (i != 6) continue;
        if (size % 28) fail(what + " is not made of whole entries");
        Reader d(bytes, "the debug directory");
        for (std::uint32_t e = 0; e < size / 28; ++e) {
            d.skip(16);
            std::uint32_t dataSize = d.u32(), dataRva = d.u32(), dataAt = d.u32();
            // This is a file offset, so it is checked against the image itself; the address beside
            // it is zero when the data is not mapped, and otherwise must resolve too.
            if (dataAt > image_.size() || dataSize > image_.size() - dataAt) fail(what + " points outside the file");
            if (dataRva) at(dataRva, dataSize, what);
        }
    }
    // An absent CLI directory is skipped as 0/0 by the loop above and is caught here.
    if (cliSize < 72) fail("the CLI header is missing");
    Reader cli(at(cliRva, 72, "the CLI header"), "the CLI header");
    if (cli.u32() < 72) fail("the CLI header is too short");
    cli.skip(4);  // runtime version
    metadataRva_ = cli.u32();
    metadataSize_ = cli.u32();
    flags_ = cli.u32();
    entryPoint_ = cli.u32();
    resourcesRva_ = cli.u32();
    resourcesSize_ = cli.u32();
    std::uint32_t strongRva = cli.u32(), strongSize = cli.u32();
    if (strongRva || strongSize) at(strongRva, strongSize, "the strong-name signature");
    if (resourcesRva_ || resourcesSize_) resources_ = at(resourcesRva_, resourcesSize_, "the resources");
    for (int i = 0; i < 3; ++i) {  // code manager table, vtable fixups, export address jumps
        std::uint32_t rva = cli.u32(), size = cli.u32();
        if (rva || size) {
            if (i == 1) fail("the module has vtable fixups (it is not a pure managed module)");
            at(rva, size, "a CLI header directory");
        }
    }
    if (!(flags_ & 0x1)) fail("the module is not IL only");
    if (flags_ & 0x10) fail("the module has a native entry point");
}

// Maps an address range to file bytes, all within one section. With va 0x2000, raw size 0x400 and
// raw offset 0x200, address 0x2010 gives file offset 0x210 and allows at most 0x3F0 bytes.
std::span<const std::uint8_t> ImageLayout::at(std::uint32_t rva, std::uint32_t size, const std::string& what) const {
    for (auto& s : sections_) {
        // Tests the raw size, not the virtual size: an address in the zero-filled tail of a
        // section has no bytes in the file and ends as a failure.
        if (rva < s.va || rva - s.va >= s.rawSize) continue;
        std::uint32_t within = rva - s.va;
        if (size > s.rawSize - within) fail(what + " runs past the end of its section");
        return image_.subspan(s.rawOffset + within, size);
    }
    fail(what + " lies outside every section");
}

// Gives everything from the address to the end of its section's raw data, for data whose length is
// not known beforehand. The caller has to keep its own reads within that span.
std::span<const std::uint8_t> ImageLayout::from(std::uint32_t rva, const std::string& what) const {
    for (auto& s : sections_)
        if (rva >= s.va && rva - s.va < s.rawSize) return image_.subspan(s.rawOffset + (rva - s.va), s.rawSize - (rva - s.va));
    fail(what + " lies outside every section");
}

void ImageLayout::readMetadataRoot() {
    metadata_ = at(metadataRva_, metadataSize_, "the metadata");
    Reader r(metadata_, "the metadata root");
    if (r.u32() != 0x424A5342) fail("the metadata root has no signature");
    r.skip(8);
    std::uint32_t versionLength = r.u32();
    if (versionLength > 255 || versionLength % 4) fail("the metadata version string has a bad length");
    r.skip(versionLength);
    r.skip(2);  // flags
    std::uint16_t streams = r.u16();
    if (streams > 16) fail("the metadata lists " + std::to_string(streams) + " streams");
    for (int i = 0; i < streams; ++i) {
        std::uint32_t offset = r.u32(), size = r.u32();
        std::string name;
        for (;;) {
            char c = static_cast<char>(r.u8());
            if (!c) break;
            name += c;
            if (name.size() > 32) fail("a metadata stream name is too long");
        }
        // Names are padded to a multiple of four counted from the metadata root: a name ending at
        // position 41 puts the next stream header at 44.
        r.seek((r.pos() + 3) & ~std::size_t{3});
        if (offset > metadata_.size() || size > metadata_.size() - offset)
            fail("the metadata stream \"" + name + "\" lies outside the metadata");
        auto bytes = metadata_.subspan(offset, size);
        Heap* heap = name == "#~"        ? &tables_
                     : name == "#Strings" ? &strings_
                     : name == "#US"      ? &userStrings_
                     : name == "#GUID"    ? &guids_
                     : name == "#Blob"    ? &blobs_
                     : nullptr;
        if (name == "#-") fail("the module has uncompressed metadata tables");
        if (!heap) continue;  // the runtime passes over streams it does not know
        // A second heap of the same name would leave open which one the runtime reads.
        if (heap->present) fail("the metadata stream \"" + name + "\" appears twice");
        heap->bytes = bytes;
        heap->present = true;
    }
    if (!tables_.present) fail("the metadata has no table stream");
    // Offset 0 must be the empty string, and the closing zero ensures that a string begun anywhere
    // in the heap ends inside it.
    if (strings_.present && (strings_.bytes.empty() || strings_.bytes[0] || strings_.bytes.back()))
        fail("the string heap is not made of terminated strings");
    if (blobs_.present && (blobs_.bytes.empty() || blobs_.bytes[0])) fail("the blob heap does not start empty");
    if (userStrings_.present && (userStrings_.bytes.empty() || userStrings_.bytes[0]))
        fail("the user string heap does not start empty");
    if (guids_.bytes.size() % 16) fail("the GUID heap is not made of whole GUIDs");
    // Without a string heap the span is empty and this passes.
    checkUtf8(strings_.bytes);
}

}  // namespace hm::image_check
