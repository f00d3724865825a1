/*
 * Turns the raw table stream into addressable cells and checks what those cells refer to. The
 * constructor reads the row counts, derives column widths from them and places the tables one
 * after another; cell then finds a value by arithmetic alone. checkRows goes over the rows using
 * cell, decode and blob, and should run before other code relies on the indexes it reads. The
 * heaps are spans, so the image bytes must outlive this object.
 */
#include "scripthost/image_check/metadata_tables.h"

#include <algorithm>

#include "scripthost/image_check/image_reader.h"

namespace hm::image_check {

MetadataTables::MetadataTables(const ImageLayout& layout)
    : tables_(layout.tables()),
      strings_(layout.strings()),
      userStrings_(layout.userStrings()),
      guids_(layout.guids()),
      blobs_(layout.blobs()) {
    Reader r(tables_.bytes, "the table stream");
    // The heap size flags sit at byte 6, after a reserved field and the version.
    r.skip(6);
    heapSizes_ = r.u8();
    r.skip(1);
    std::uint64_t valid = r.u64();
    r.skip(8);  // sorted
    // A row count is stored only for a table whose bit is set, in ascending table order; the
    // others keep 0 rows.
    for (int t = 0; t < 64; ++t) {
        if (!(valid >> t & 1)) continue;
        if (t >= TableCount) fail("the metadata has an unknown table " + std::to_string(t));
        rows_[t] = r.u32();
        // A metadata token has 24 bits for the row. The limit also keeps rows_ + 1 in checkRows
        // from wrapping.
        if (rows_[t] >= (1u << 24)) fail(std::string("the ") + schemas()[t].name + " table is too large");
    }
    for (int t : {FieldPtr, MethodPtr, ParamPtr, EventPtr, PropertyPtr, EncLog, EncMap})
        if (rows_[t]) fail(std::string("the module has a ") + schemas()[t].name + " table (edit-and-continue metadata)");
    // This flag announces 4 extra bytes between the row counts and the first table; without the
    // skip the tables would all be placed 4 bytes early.
    if (heapSizes_ & 0x40) r.skip(4);
    // Column widths, then each table's place.
    std::size_t at = r.pos();
    // This needs a second pass, since an index column's width depends on the row counts of other
    // tables, some of them later in the stream.
    for (int t = 0; t < TableCount; ++t) {
        std::size_t width = 0;
        for (auto& c : schemas()[t].columns) {
            std::size_t w = columnWidth(c);
            offsets_[t].push_back(width);
            widths_[t].push_back(w);
            width += w;
        }
        rowSize_[t] = width;
        tableAt_[t] = at;
        std::uint64_t size = static_cast<std::uint64_t>(width) * rows_[t];
        // Comparing with the space left avoids a sum that could overflow, and the min keeps the
        // unsigned subtraction from wrapping.
        if (size > tables_.bytes.size() - std::min(at, tables_.bytes.size()))
            fail(std::string("the ") + schemas()[t].name + " table runs past the table stream");
        at += size;
    }
    if (rows_[Module] != 1) fail("the module table must have one row");
    if (rows_[Assembly] != 1) fail("the module is not an assembly (no assembly row)");
}

std::size_t MetadataTables::columnWidth(const Column& c) const {
    switch (c.kind) {
        case U16: return 2;
        case U32: return 4;
        case Str: return heapSizes_ & 0x01 ? 4 : 2;
        case Guid: return heapSizes_ & 0x02 ? 4 : 2;
        case Blob: return heapSizes_ & 0x04 ? 4 : 2;
        case Index:
        case List: return rows_[c.arg] < 0x10000 ? 2 : 4;
        case CodedIndex:
        case NullableCoded: {
            auto& k = codedKinds()[c.arg];
            std::uint32_t most = 0;
            for (auto t : k.tables)
                if (t != kNone) most = std::max(most, rows_[t]);
            // The tag takes bits from the row number: with 2 tag bits, 16383 rows still fit in 2
            // bytes, while 16384 rows in the largest target table make the column 4 bytes wide.
            return most < (1u << (16 - k.bits)) ? 2 : 4;
        }
    }
    return 0;
}

// Nothing is range-checked here: row must be from 1 to rows(table), as row 0 would wrap in the
// subtraction, and column must exist in the schema.
std::uint32_t MetadataTables::cell(int table, std::uint32_t row, int column) const {
    std::size_t p = tableAt_[table] + (row - 1) * rowSize_[table] + offsets_[table][column];
    const std::uint8_t* b = tables_.bytes.data() + p;
    if (widths_[table][column] == 2) return static_cast<std::uint32_t>(b[0] | b[1] << 8);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::string MetadataTables::where(int table, std::uint32_t row) const {
    return std::string("the ") + schemas()[table].name + " row " + std::to_string(row);
}

// For TypeDefOrRef, the value 0x0D splits into tag 1 and row 3, a TypeRef. An unusable tag gives
// kNone; whether the row exists is left to the caller.
std::pair<std::uint8_t, std::uint32_t> MetadataTables::decode(Coded kind, std::uint32_t value) const {
    auto& k = codedKinds()[kind];
    std::uint32_t tag = value & ((1u << k.bits) - 1);
    if (tag >= k.tables.size() || k.tables[tag] == kNone) return {kNone, 0};
    return {k.tables[tag], value >> k.bits};
}

void MetadataTables::checkRows() const {
    for (int t = 0; t < TableCount; ++t) {
        auto& schema = schemas()[t];
        for (std::uint32_t row = 1; row <= rows_[t]; ++row) {
            for (std::size_t c = 0; c < schema.columns.size(); ++c) {
                const Column& col = schema.columns[c];
                std::uint32_t v = cell(t, row, static_cast<int>(c));
                switch (col.kind) {
                    case U16:
                    case U32: break;
                    case Str:
                        // Index 0 is the empty string and passes even when there is no string
                        // heap.
                        if (v && (!strings_.present || v >= strings_.bytes.size()))
                            fail(where(t, row) + " names a string outside the string heap");
                        break;
                    case Guid:
                        // GUIDs are numbered from 1 in 16-byte entries, so a 32-byte heap accepts
                        // 0 (none), 1 and 2.
                        if (v > guids_.bytes.size() / 16) fail(where(t, row) + " names a GUID outside the GUID heap");
                        break;
                    // Called only for its checks; the payload is dropped.
                    case Blob: blob(v, t, row); break;
                    case Index:
                        if (v == 0 || v > rows_[col.arg])
                            fail(where(t, row) + " refers to a " + schemas()[col.arg].name + " row that does not exist");
                        break;
                    case List:
                        // One past the last row is allowed, as it marks an empty list at the end:
                        // with 5 Field rows, 6 is valid and 7 is not.
                        if (v == 0 || v > rows_[col.arg] + 1)
                            fail(where(t, row) + " lists " + schemas()[col.arg].name + " rows that do not exist");
                        break;
                    case CodedIndex:
                    case NullableCoded: {
                        auto [table, r] = decode(static_cast<Coded>(col.arg), v);
                        if (table == kNone) fail(where(t, row) + " holds a malformed coded index");
                        if (r == 0 && col.kind == NullableCoded) break;
                        if (r == 0 || r > rows_[table])
                            fail(where(t, row) + " refers to a " + schemas()[table].name + " row that does not exist");
                        break;
                    }
                }
            }
            // Raw cell values are compared, tag bits included for a coded index, and equal
            // neighbours pass.
            if (schema.sortKey >= 0 && row > 1 && cell(t, row, schema.sortKey) < cell(t, row - 1, schema.sortKey))
                fail(std::string("the ") + schema.name + " table is not sorted");
        }
    }
}

// Owner is a callable so that checkRows, which comes here for every blob cell, builds a fault text
// only when something fails.
template <class Owner>
std::span<const std::uint8_t> MetadataTables::blobOf(std::uint32_t index, const Owner& owner) const {
    if (index == 0) return {};
    if (!blobs_.present || index >= blobs_.bytes.size()) fail(owner() + " names a blob outside the blob heap");
    Reader r(blobs_.bytes, "a blob");
    r.seek(index);
    std::uint32_t length;
    // The Reader's own fault would say just "a blob", so it is replaced by one that names the
    // owner.
    try {
        length = r.compressed();
    } catch (const Fault&) {
        fail(owner() + " names a blob with a damaged length");
    }
    // The length header is already read, so left() counts payload bytes only; the header 0x81 0x02
    // asks for 258 of them.
    if (length > r.left()) fail(owner() + " names a blob that runs past the blob heap");
    return blobs_.bytes.subspan(r.pos(), length);
}

std::span<const std::uint8_t> MetadataTables::blob(std::uint32_t index, const std::string& owner) const {
    return blobOf(index, [&] { return owner; });
}

std::span<const std::uint8_t> MetadataTables::blob(std::uint32_t index, int table, std::uint32_t row) const {
    return blobOf(index, [&] { return where(table, row); });
}

// The view ends at the first zero byte from index on, so the heap must hold one there; it points
// into the image and copies nothing.
std::string_view MetadataTables::string(std::uint32_t index) const {
    if (!index) return {};
    return reinterpret_cast<const char*>(strings_.bytes.data() + index);
}

}  // namespace hm::image_check
