// The table stream of a module image: how many rows each table has, where each row and cell is,
// and the heaps its cells name. Reading it checks that every table lies within the stream;
// checkRows then checks that every cell names a string, GUID, blob or row that exists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scripthost/image_check/image_layout.h"
#include "scripthost/image_check/metadata_schema.h"

namespace hm::image_check {

class MetadataTables {
public:
    // Reads the table stream's header and places every table; throws a Fault.
    explicit MetadataTables(const ImageLayout& layout);

    // Every index within its heap or table, and every sorted table in order.
    void checkRows() const;

    std::uint32_t rows(int table) const { return rows_[table]; }
    // The value of a cell (rows count from 1).
    std::uint32_t cell(int table, std::uint32_t row, int column) const;
    // "the TypeDef row 3", for fault texts.
    std::string where(int table, std::uint32_t row) const;
    // A coded index as (table, row); row 0 is null.
    std::pair<std::uint8_t, std::uint32_t> decode(Coded kind, std::uint32_t value) const;
    // The payload of a blob, its length header and bytes within the heap. The fault names the
    // owner; given as a table and row, its text is made only for a fault.
    std::span<const std::uint8_t> blob(std::uint32_t index, const std::string& owner) const;
    std::span<const std::uint8_t> blob(std::uint32_t index, int table, std::uint32_t row) const;
    // A string of the string heap, by an index checkRows has checked.
    std::string_view string(std::uint32_t index) const;
    const Heap& userStrings() const { return userStrings_; }

private:
    std::size_t columnWidth(const Column& c) const;
    template <class Owner>
    std::span<const std::uint8_t> blobOf(std::uint32_t index, const Owner& owner) const;

    Heap tables_, strings_, userStrings_, guids_, blobs_;
    std::uint8_t heapSizes_ = 0;
    std::array<std::uint32_t, TableCount> rows_{};
    std::array<std::vector<std::size_t>, TableCount> offsets_, widths_;
    std::array<std::size_t, TableCount> rowSize_{}, tableAt_{};
};

}  // namespace hm::image_check
