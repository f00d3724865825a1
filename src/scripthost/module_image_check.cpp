#include "scripthost/module_image_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace hm {

namespace {

struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what) { throw Fault(what); }

// Little-endian reads within a byte range; reading past its end is a fault.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, const char* what) : bytes_(bytes), what_(what) {}
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return bytes_.size() - pos_; }
    bool done() const { return pos_ == bytes_.size(); }
    void seek(std::size_t p) {
        if (p > bytes_.size()) fail(std::string(what_) + " ends too early");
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
        fail(std::string(what_) + " holds a malformed compressed integer");
    }

private:
    std::size_t need(std::size_t n) const {
        if (n > left()) fail(std::string(what_) + " ends too early");
        return pos_;
    }
    std::span<const std::uint8_t> bytes_;
    const char* what_;
    std::size_t pos_ = 0;
};

// --- the metadata tables ---

enum Table : std::uint8_t {
    Module = 0x00, TypeRef, TypeDef, FieldPtr, Field, MethodPtr, MethodDef, ParamPtr, Param, InterfaceImpl, MemberRef,
    Constant, CustomAttribute, FieldMarshal, DeclSecurity, ClassLayout, FieldLayout, StandAloneSig, EventMap, EventPtr,
    Event, PropertyMap, PropertyPtr, Property, MethodSemantics, MethodImpl, ModuleRef, TypeSpec, ImplMap, FieldRVA,
    EncLog, EncMap, Assembly, AssemblyProcessor, AssemblyOS, AssemblyRef, AssemblyRefProcessor, AssemblyRefOS, File,
    ExportedType, ManifestResource, NestedClass, GenericParam, MethodSpec, GenericParamConstraint, TableCount
};
constexpr std::uint8_t kNone = 0xFF;

enum Coded : std::uint8_t {
    TypeDefOrRef, HasConstant, HasCustomAttribute, HasFieldMarshal, HasDeclSecurity, MemberRefParent, HasSemantics,
    MethodDefOrRef, MemberForwarded, Implementation, CustomAttributeType, ResolutionScope, TypeOrMethodDef, CodedCount
};

struct CodedKind {
    int bits;
    std::vector<std::uint8_t> tables;  // by tag; kNone for a tag that must not be used
};

const std::array<CodedKind, CodedCount>& codedKinds() {
    static const std::array<CodedKind, CodedCount> kinds = {{
        {2, {TypeDef, TypeRef, TypeSpec}},
        {2, {Field, Param, Property}},
        {5, {MethodDef, Field, TypeRef, TypeDef, Param, InterfaceImpl, MemberRef, Module, DeclSecurity, Property, Event,
             StandAloneSig, ModuleRef, TypeSpec, Assembly, AssemblyRef, File, ExportedType, ManifestResource,
             GenericParam, GenericParamConstraint, MethodSpec}},
        {1, {Field, Param}},
        {2, {TypeDef, MethodDef, Assembly}},
        {3, {TypeDef, TypeRef, ModuleRef, MethodDef, TypeSpec}},
        {1, {Event, Property}},
        {1, {MethodDef, MemberRef}},
        {1, {Field, MethodDef}},
        {2, {File, AssemblyRef, ExportedType}},
        {3, {kNone, kNone, MethodDef, MemberRef, kNone}},
        {2, {Module, ModuleRef, AssemblyRef, TypeRef}},
        {1, {TypeDef, MethodDef}},
    }};
    return kinds;
}

enum Kind : std::uint8_t { U16, U32, Str, Guid, Blob, Index, List, CodedIndex, NullableCoded };
struct Column {
    Kind kind;
    std::uint8_t arg = 0;  // the table of an Index or List, the coded kind of a coded index
};

struct Schema {
    const char* name;
    std::vector<Column> columns;
    int sortKey = -1;  // the column the table must be sorted by
};

const std::array<Schema, TableCount>& schemas() {
    static const std::array<Schema, TableCount> all = {{
        {"Module", {{U16}, {Str}, {Guid}, {Guid}, {Guid}}},
        {"TypeRef", {{CodedIndex, ResolutionScope}, {Str}, {Str}}},
        {"TypeDef", {{U32}, {Str}, {Str}, {NullableCoded, TypeDefOrRef}, {List, Field}, {List, MethodDef}}},
        {"FieldPtr", {{Index, Field}}},
        {"Field", {{U16}, {Str}, {Blob}}},
        {"MethodPtr", {{Index, MethodDef}}},
        {"MethodDef", {{U32}, {U16}, {U16}, {Str}, {Blob}, {List, Param}}},
        {"ParamPtr", {{Index, Param}}},
        {"Param", {{U16}, {U16}, {Str}}},
        {"InterfaceImpl", {{Index, TypeDef}, {CodedIndex, TypeDefOrRef}}, 0},
        {"MemberRef", {{CodedIndex, MemberRefParent}, {Str}, {Blob}}},
        {"Constant", {{U16}, {CodedIndex, HasConstant}, {Blob}}, 1},
        {"CustomAttribute", {{CodedIndex, HasCustomAttribute}, {CodedIndex, CustomAttributeType}, {Blob}}, 0},
        {"FieldMarshal", {{CodedIndex, HasFieldMarshal}, {Blob}}, 0},
        {"DeclSecurity", {{U16}, {CodedIndex, HasDeclSecurity}, {Blob}}, 1},
        {"ClassLayout", {{U16}, {U32}, {Index, TypeDef}}, 2},
        {"FieldLayout", {{U32}, {Index, Field}}, 1},
        {"StandAloneSig", {{Blob}}},
        {"EventMap", {{Index, TypeDef}, {List, Event}}},
        {"EventPtr", {{Index, Event}}},
        {"Event", {{U16}, {Str}, {CodedIndex, TypeDefOrRef}}},
        {"PropertyMap", {{Index, TypeDef}, {List, Property}}},
        {"PropertyPtr", {{Index, Property}}},
        {"Property", {{U16}, {Str}, {Blob}}},
        {"MethodSemantics", {{U16}, {Index, MethodDef}, {CodedIndex, HasSemantics}}, 2},
        {"MethodImpl", {{Index, TypeDef}, {CodedIndex, MethodDefOrRef}, {CodedIndex, MethodDefOrRef}}, 0},
        {"ModuleRef", {{Str}}},
        {"TypeSpec", {{Blob}}},
        {"ImplMap", {{U16}, {CodedIndex, MemberForwarded}, {Str}, {Index, ModuleRef}}, 1},
        {"FieldRVA", {{U32}, {Index, Field}}, 1},
        {"EncLog", {{U32}, {U32}}},
        {"EncMap", {{U32}}},
        {"Assembly", {{U32}, {U16}, {U16}, {U16}, {U16}, {U32}, {Blob}, {Str}, {Str}}},
        {"AssemblyProcessor", {{U32}}},
        {"AssemblyOS", {{U32}, {U32}, {U32}}},
        {"AssemblyRef", {{U16}, {U16}, {U16}, {U16}, {U32}, {Blob}, {Str}, {Str}, {Blob}}},
        {"AssemblyRefProcessor", {{U32}, {Index, AssemblyRef}}},
        {"AssemblyRefOS", {{U32}, {U32}, {U32}, {Index, AssemblyRef}}},
        {"File", {{U32}, {Str}, {Blob}}},
        {"ExportedType", {{U32}, {U32}, {Str}, {Str}, {CodedIndex, Implementation}}},
        {"ManifestResource", {{U32}, {U32}, {Str}, {NullableCoded, Implementation}}},
        {"NestedClass", {{Index, TypeDef}, {Index, TypeDef}}, 0},
        {"GenericParam", {{U16}, {U16}, {CodedIndex, TypeOrMethodDef}, {Str}}, 2},
        {"MethodSpec", {{CodedIndex, MethodDefOrRef}, {Blob}}},
        {"GenericParamConstraint", {{Index, GenericParam}, {CodedIndex, TypeDefOrRef}}, 0},
    }};
    return all;
}

struct Section {
    std::uint32_t va, virtualSize, rawOffset, rawSize;
};

struct Heap {
    std::span<const std::uint8_t> bytes;
    bool present = false;
};

// Element types of signatures.
enum : std::uint8_t {
    ET_VOID = 0x01, ET_BOOLEAN, ET_CHAR, ET_I1, ET_U1, ET_I2, ET_U2, ET_I4, ET_U4, ET_I8, ET_U8, ET_R4, ET_R8, ET_STRING,
    ET_PTR, ET_BYREF, ET_VALUETYPE, ET_CLASS, ET_VAR, ET_ARRAY, ET_GENERICINST, ET_TYPEDBYREF, ET_I = 0x18, ET_U = 0x19,
    ET_FNPTR = 0x1B, ET_OBJECT, ET_SZARRAY, ET_MVAR, ET_CMOD_REQD, ET_CMOD_OPT, ET_SENTINEL = 0x41, ET_PINNED = 0x45
};

class ImageCheck {
public:
    explicit ImageCheck(std::span<const std::uint8_t> image) : image_(image) {}

    void run() {
        readHeaders();
        readMetadataRoot();
        readTables();
        checkRows();
        checkStructure();
        checkSignatures();
        checkMethodBodies();
        checkData();
    }

private:
    // --- PE ---
    void readHeaders() {
        Reader r(image_, "the file");
        if (image_.size() < 0x40 || image_[0] != 'M' || image_[1] != 'Z') fail("it is not a PE file (no MZ header)");
        r.seek(0x3C);
        std::uint32_t peAt = r.u32();
        r.seek(peAt);
        if (r.u32() != 0x00004550) fail("the PE signature is missing");
        r.skip(2);  // machine
        std::uint16_t sections = r.u16();
        r.skip(12);
        std::uint16_t optionalSize = r.u16();
        r.skip(2);  // characteristics
        std::size_t optionalAt = r.pos();
        std::uint16_t magic = r.u16();
        std::size_t directoriesAt;
        if (magic == 0x10B)
            directoriesAt = optionalAt + 96;
        else if (magic == 0x20B)
            directoriesAt = optionalAt + 112;
        else
            fail("the PE optional header has an unknown magic number");
        r.seek(directoriesAt - 4);
        std::uint32_t directoryCount = r.u32();
        if (directoryCount < 15 || directoryCount > 16) fail("the PE header lists " + std::to_string(directoryCount) + " data directories");
        if (directoriesAt + directoryCount * 8 > optionalAt + optionalSize) fail("the PE data directories overrun the optional header");
        std::array<std::pair<std::uint32_t, std::uint32_t>, 16> directories{};
        r.seek(directoriesAt);
        for (std::uint32_t i = 0; i < directoryCount; ++i) {
            directories[i].first = r.u32();
            directories[i].second = r.u32();
        }
        std::uint32_t cliRva = directories[14].first, cliSize = directories[14].second;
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
            r.seek(at + 40);
            if (s.rawSize && (s.rawOffset > image_.size() || s.rawSize > image_.size() - s.rawOffset))
                fail("section " + std::to_string(i + 1) + " lies outside the file");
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
                if (dataAt > image_.size() || dataSize > image_.size() - dataAt) fail(what + " points outside the file");
                if (dataRva) at(dataRva, dataSize, what);
            }
        }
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

    // The bytes at an address of the image, all within one section's raw data.
    std::span<const std::uint8_t> at(std::uint32_t rva, std::uint32_t size, const std::string& what) const {
        for (auto& s : sections_) {
            if (rva < s.va || rva - s.va >= s.rawSize) continue;
            std::uint32_t within = rva - s.va;
            if (size > s.rawSize - within) fail(what + " runs past the end of its section");
            return image_.subspan(s.rawOffset + within, size);
        }
        fail(what + " lies outside every section");
    }
    // The bytes from an address to the end of its section.
    std::span<const std::uint8_t> from(std::uint32_t rva, const std::string& what) const {
        for (auto& s : sections_)
            if (rva >= s.va && rva - s.va < s.rawSize) return image_.subspan(s.rawOffset + (rva - s.va), s.rawSize - (rva - s.va));
        fail(what + " lies outside every section");
    }

    // --- metadata root and streams ---
    void readMetadataRoot() {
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
            if (heap->present) fail("the metadata stream \"" + name + "\" appears twice");
            heap->bytes = bytes;
            heap->present = true;
        }
        if (!tables_.present) fail("the metadata has no table stream");
        if (strings_.present && (strings_.bytes.empty() || strings_.bytes[0] || strings_.bytes.back()))
            fail("the string heap is not made of terminated strings");
        if (blobs_.present && (blobs_.bytes.empty() || blobs_.bytes[0])) fail("the blob heap does not start empty");
        if (userStrings_.present && (userStrings_.bytes.empty() || userStrings_.bytes[0]))
            fail("the user string heap does not start empty");
        if (guids_.bytes.size() % 16) fail("the GUID heap is not made of whole GUIDs");
        checkUtf8(strings_.bytes);
    }

    static void checkUtf8(std::span<const std::uint8_t> s) {
        for (std::size_t i = 0; i < s.size();) {
            std::uint8_t b = s[i];
            int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
            if (more < 0 || (more == 1 && b < 0xC2) || i + more >= s.size()) fail("the string heap holds text that is not UTF-8");
            for (int k = 1; k <= more; ++k)
                if ((s[i + k] & 0xC0) != 0x80) fail("the string heap holds text that is not UTF-8");
            i += 1 + more;
        }
    }

    // --- the table stream ---
    void readTables() {
        Reader r(tables_.bytes, "the table stream");
        r.skip(6);
        heapSizes_ = r.u8();
        r.skip(1);
        std::uint64_t valid = r.u64();
        r.skip(8);  // sorted
        for (int t = 0; t < 64; ++t) {
            if (!(valid >> t & 1)) continue;
            if (t >= TableCount) fail("the metadata has an unknown table " + std::to_string(t));
            rows_[t] = r.u32();
            if (rows_[t] >= (1u << 24)) fail(std::string("the ") + schemas()[t].name + " table is too large");
        }
        for (int t : {FieldPtr, MethodPtr, ParamPtr, EventPtr, PropertyPtr, EncLog, EncMap})
            if (rows_[t]) fail(std::string("the module has a ") + schemas()[t].name + " table (edit-and-continue metadata)");
        if (heapSizes_ & 0x40) r.skip(4);
        // Column widths, then each table's place.
        std::size_t at = r.pos();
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
            if (size > tables_.bytes.size() - std::min(at, tables_.bytes.size()))
                fail(std::string("the ") + schemas()[t].name + " table runs past the table stream");
            at += size;
        }
        if (rows_[Module] != 1) fail("the module table must have one row");
        if (rows_[Assembly] != 1) fail("the module is not an assembly (no assembly row)");
    }

    std::size_t columnWidth(const Column& c) const {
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
                return most < (1u << (16 - k.bits)) ? 2 : 4;
            }
        }
        return 0;
    }

    std::uint32_t cell(int table, std::uint32_t row, int column) const {
        std::size_t p = tableAt_[table] + (row - 1) * rowSize_[table] + offsets_[table][column];
        const std::uint8_t* b = tables_.bytes.data() + p;
        if (widths_[table][column] == 2) return static_cast<std::uint32_t>(b[0] | b[1] << 8);
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }

    std::string where(int table, std::uint32_t row) const {
        return std::string("the ") + schemas()[table].name + " row " + std::to_string(row);
    }

    // A coded index as (table, row); row 0 is null.
    std::pair<std::uint8_t, std::uint32_t> decode(Coded kind, std::uint32_t value) const {
        auto& k = codedKinds()[kind];
        std::uint32_t tag = value & ((1u << k.bits) - 1);
        if (tag >= k.tables.size() || k.tables[tag] == kNone) return {kNone, 0};
        return {k.tables[tag], value >> k.bits};
    }

    // --- rows: every index within its heap or table ---
    void checkRows() {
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
                            if (v && (!strings_.present || v >= strings_.bytes.size()))
                                fail(where(t, row) + " names a string outside the string heap");
                            break;
                        case Guid:
                            if (v > guids_.bytes.size() / 16) fail(where(t, row) + " names a GUID outside the GUID heap");
                            break;
                        case Blob: blob(v, where(t, row)); break;
                        case Index:
                            if (v == 0 || v > rows_[col.arg])
                                fail(where(t, row) + " refers to a " + schemas()[col.arg].name + " row that does not exist");
                            break;
                        case List:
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
                if (schema.sortKey >= 0 && row > 1 && cell(t, row, schema.sortKey) < cell(t, row - 1, schema.sortKey))
                    fail(std::string("the ") + schema.name + " table is not sorted");
            }
        }
    }

    // The payload of a blob, its length header and bytes within the heap.
    std::span<const std::uint8_t> blob(std::uint32_t index, const std::string& owner) const {
        if (index == 0) return {};
        if (!blobs_.present || index >= blobs_.bytes.size()) fail(owner + " names a blob outside the blob heap");
        Reader r(blobs_.bytes, "a blob");
        r.seek(index);
        std::uint32_t length;
        try {
            length = r.compressed();
        } catch (const Fault&) {
            fail(owner + " names a blob with a damaged length");
        }
        if (length > r.left()) fail(owner + " names a blob that runs past the blob heap");
        return blobs_.bytes.subspan(r.pos(), length);
    }

    std::string_view string(std::uint32_t index) const {
        if (!index) return {};
        return reinterpret_cast<const char*>(strings_.bytes.data() + index);
    }

    // --- what the runtime builds from the rows ---
    void checkStructure() {
        if (string(cell(Assembly, 1, 7)).empty()) fail("the assembly has no name");
        for (std::uint32_t r = 1; r <= rows_[AssemblyRef]; ++r) {
            if (string(cell(AssemblyRef, r, 6)).empty()) fail(where(AssemblyRef, r) + " has no name");
            auto key = blob(cell(AssemblyRef, r, 5), where(AssemblyRef, r));
            if (!(cell(AssemblyRef, r, 4) & 1) && !key.empty() && key.size() != 8)
                fail(where(AssemblyRef, r) + " has a public key token that is not 8 bytes");
        }
        for (std::uint32_t r = 1; r <= rows_[TypeRef]; ++r)
            if (string(cell(TypeRef, r, 1)).empty()) fail(where(TypeRef, r) + " has no name");
        for (std::uint32_t r = 1; r <= rows_[MemberRef]; ++r)
            if (string(cell(MemberRef, r, 1)).empty()) fail(where(MemberRef, r) + " has no name");
        for (std::uint32_t r = 1; r <= rows_[MethodDef]; ++r)
            if (string(cell(MethodDef, r, 3)).empty()) fail(where(MethodDef, r) + " has no name");
        for (std::uint32_t r = 1; r <= rows_[Field]; ++r)
            if (string(cell(Field, r, 1)).empty()) fail(where(Field, r) + " has no name");
        for (std::uint32_t r = 1; r <= rows_[TypeDef]; ++r)
            if (string(cell(TypeDef, r, 1)).empty()) fail(where(TypeDef, r) + " has no name");
        checkFlags();
        ascending(TypeDef, 4, "fields");
        ascending(TypeDef, 5, "methods");
        ascending(MethodDef, 5, "parameters");
        ascending(EventMap, 1, "events");
        ascending(PropertyMap, 1, "properties");
        // Which type owns each method, for the generic parameters its signatures may name.
        methodOwner_.assign(rows_[MethodDef] + 1, 0);
        for (std::uint32_t t = 1; t <= rows_[TypeDef]; ++t) {
            std::uint32_t first = cell(TypeDef, t, 5);
            std::uint32_t end = t < rows_[TypeDef] ? cell(TypeDef, t + 1, 5) : rows_[MethodDef] + 1;
            for (std::uint32_t m = first; m < end; ++m) methodOwner_[m] = t;
        }
        fieldOwner_.assign(rows_[Field] + 1, 0);
        for (std::uint32_t t = 1; t <= rows_[TypeDef]; ++t) {
            std::uint32_t first = cell(TypeDef, t, 4);
            std::uint32_t end = t < rows_[TypeDef] ? cell(TypeDef, t + 1, 4) : rows_[Field] + 1;
            for (std::uint32_t f = first; f < end; ++f) fieldOwner_[f] = t;
        }
        // Generic parameters: numbered 0, 1, ... per owner.
        typeParams_.assign(rows_[TypeDef] + 1, 0);
        methodParams_.assign(rows_[MethodDef] + 1, 0);
        for (std::uint32_t r = 1; r <= rows_[GenericParam]; ++r) {
            auto [table, owner] = decode(TypeOrMethodDef, cell(GenericParam, r, 2));
            std::uint32_t& count = table == TypeDef ? typeParams_[owner] : methodParams_[owner];
            if (cell(GenericParam, r, 0) != count) fail(where(GenericParam, r) + " is numbered out of order");
            ++count;
        }
        // Inheritance and nesting without cycles.
        for (std::uint32_t t = 1; t <= rows_[TypeDef]; ++t) {
            std::uint32_t at = t;
            for (std::uint32_t steps = 0; at; ++steps) {
                if (steps > rows_[TypeDef]) fail(where(TypeDef, t) + " derives from itself");
                at = baseTypeDef(at);
            }
        }
        std::vector<std::uint32_t> enclosing(rows_[TypeDef] + 1, 0);
        for (std::uint32_t r = 1; r <= rows_[NestedClass]; ++r) {
            std::uint32_t nested = cell(NestedClass, r, 0), outer = cell(NestedClass, r, 1);
            if (enclosing[nested]) fail(where(NestedClass, r) + " nests a type a second time");
            enclosing[nested] = outer;
        }
        for (std::uint32_t t = 1; t <= rows_[TypeDef]; ++t) {
            std::uint32_t at = t;
            for (std::uint32_t steps = 0; at; ++steps) {
                if (steps > rows_[TypeDef]) fail(where(TypeDef, t) + " is nested in itself");
                at = enclosing[at];
            }
        }
        // Interfaces of the module's own types without cycles.
        std::vector<std::vector<std::uint32_t>> interfaces(rows_[TypeDef] + 1);
        for (std::uint32_t r = 1; r <= rows_[InterfaceImpl]; ++r) {
            auto [table, row] = decode(TypeDefOrRef, cell(InterfaceImpl, r, 1));
            if (table == TypeSpec) row = genericTypeDefOf(row), table = row ? TypeDef : TypeSpec;
            if (table == TypeDef) interfaces[cell(InterfaceImpl, r, 0)].push_back(row);
        }
        std::vector<std::uint8_t> state(rows_[TypeDef] + 1, 0);
        for (std::uint32_t t = 1; t <= rows_[TypeDef]; ++t) visitInterfaces(t, interfaces, state);
        for (std::uint32_t r = 1; r <= rows_[ClassLayout]; ++r) {
            std::uint32_t packing = cell(ClassLayout, r, 0);
            if (packing > 128 || (packing & (packing - 1))) fail(where(ClassLayout, r) + " has a bad packing size");
            if (cell(ClassLayout, r, 1) > (16u << 20)) fail(where(ClassLayout, r) + " has an impossible class size");
        }
        if (entryPoint_) {
            if (entryPoint_ >> 24 != MethodDef || (entryPoint_ & 0xFFFFFF) == 0 || (entryPoint_ & 0xFFFFFF) > rows_[MethodDef])
                fail("the entry point is not a method of the module");
        }
    }

    // Flags that promise rows elsewhere, or that contradict each other, the runtime trusts.
    void checkFlags() {
        std::vector<std::uint8_t> fieldRva(rows_[Field] + 1), fieldConstant(rows_[Field] + 1), paramConstant(rows_[Param] + 1),
            propertyConstant(rows_[Property] + 1), pinvoke(rows_[MethodDef] + 1);
        for (std::uint32_t r = 1; r <= rows_[FieldRVA]; ++r) fieldRva[cell(FieldRVA, r, 1)] = 1;
        for (std::uint32_t r = 1; r <= rows_[Constant]; ++r) {
            auto [table, row] = decode(HasConstant, cell(Constant, r, 1));
            (table == Field ? fieldConstant : table == Param ? paramConstant : propertyConstant)[row] = 1;
        }
        for (std::uint32_t r = 1; r <= rows_[ImplMap]; ++r) {
            auto [table, row] = decode(MemberForwarded, cell(ImplMap, r, 1));
            if (table == MethodDef) pinvoke[row] = 1;
        }
        for (std::uint32_t r = 1; r <= rows_[Field]; ++r) {
            std::uint32_t flags = cell(Field, r, 0);
            if ((flags & 0x7) == 7) fail(where(Field, r) + " has an unknown access");
            if (((flags & 0x0100) != 0) != (fieldRva[r] != 0)) fail(where(Field, r) + " and the field data table disagree");
            if (((flags & 0x8000) != 0) != (fieldConstant[r] != 0)) fail(where(Field, r) + " and the constant table disagree");
            if ((flags & 0x0040) && !(flags & 0x0010)) fail(where(Field, r) + " is a literal but not static");
        }
        for (std::uint32_t r = 1; r <= rows_[Param]; ++r)
            if (((cell(Param, r, 0) & 0x1000) != 0) != (paramConstant[r] != 0)) fail(where(Param, r) + " and the constant table disagree");
        for (std::uint32_t r = 1; r <= rows_[Property]; ++r)
            if (((cell(Property, r, 0) & 0x1000) != 0) != (propertyConstant[r] != 0))
                fail(where(Property, r) + " and the constant table disagree");
        for (std::uint32_t r = 1; r <= rows_[MethodDef]; ++r) {
            std::uint32_t flags = cell(MethodDef, r, 2);
            auto sig = blob(cell(MethodDef, r, 4), where(MethodDef, r));
            if (sig.empty()) fail(where(MethodDef, r) + " has no signature");
            const bool isStatic = flags & 0x0010, isVirtual = flags & 0x0040, isAbstract = flags & 0x0400;
            if ((flags & 0x7) == 7) fail(where(MethodDef, r) + " has an unknown access");
            if (isStatic == ((sig[0] & 0x20) != 0)) fail(where(MethodDef, r) + " and its signature disagree on whether it has an instance");
            if (isStatic && (isVirtual || isAbstract)) fail(where(MethodDef, r) + " is static and virtual");
            if (isAbstract && !isVirtual) fail(where(MethodDef, r) + " is abstract but not virtual");
            if (((flags & 0x2000) != 0) != (pinvoke[r] != 0)) fail(where(MethodDef, r) + " and the native import table disagree");
        }
    }

    void visitInterfaces(std::uint32_t t, const std::vector<std::vector<std::uint32_t>>& edges, std::vector<std::uint8_t>& state) {
        if (state[t] == 2) return;
        if (state[t] == 1) fail(where(TypeDef, t) + " implements itself");
        state[t] = 1;
        for (auto next : edges[t]) visitInterfaces(next, edges, state);
        state[t] = 2;
    }

    void ascending(int table, int column, const char* what) const {
        for (std::uint32_t r = 2; r <= rows_[table]; ++r)
            if (cell(table, r, column) < cell(table, r - 1, column))
                fail(where(table, r) + " lists its " + what + " out of order");
    }

    // The TypeDef row a type derives from when that is a type of the module (directly or as a
    // generic instance), else 0.
    std::uint32_t baseTypeDef(std::uint32_t t) const {
        auto [table, row] = decode(TypeDefOrRef, cell(TypeDef, t, 3));
        if (table == TypeDef) return row;
        if (table == TypeSpec && row) return genericTypeDefOf(row);
        return 0;
    }
    // For a TypeSpec of a generic instance of a type of the module, that type's row.
    std::uint32_t genericTypeDefOf(std::uint32_t spec) const {
        auto sig = blob(cell(TypeSpec, spec, 0), where(TypeSpec, spec));
        if (sig.size() < 3 || sig[0] != ET_GENERICINST) return 0;
        Reader r(sig, "a type signature");
        r.skip(2);
        std::uint32_t coded = r.compressed();
        return (coded & 3) == 0 && coded >> 2 <= rows_[TypeDef] ? coded >> 2 : 0;
    }

    // --- signatures ---
    struct Context {
        std::uint32_t typeParams = ~0u;    // how many VAR the signature may name (~0 when unknown)
        std::uint32_t methodParams = ~0u;  // how many MVAR
    };

    void checkSignatures() {
        for (std::uint32_t r = 1; r <= rows_[Field]; ++r) {
            Context cx{fieldOwner_[r] ? typeParams_[fieldOwner_[r]] : 0, 0};
            auto sig = blob(cell(Field, r, 2), where(Field, r));
            Reader in(sig, "a field signature");
            if (in.u8() != 0x06) fail(where(Field, r) + " has no field signature");
            type(in, cx, 0, false);
        }
        params_.assign(rows_[MethodDef] + 1, 0);
        for (std::uint32_t r = 1; r <= rows_[MethodDef]; ++r) {
            Context cx{methodOwner_[r] ? typeParams_[methodOwner_[r]] : 0, methodParams_[r]};
            auto sig = blob(cell(MethodDef, r, 4), where(MethodDef, r));
            Reader in(sig, "a method signature");
            std::uint32_t count = methodSignature(in, cx, false);
            params_[r] = count + ((sig[0] & 0x20) ? 1 : 0);
        }
        for (std::uint32_t r = 1; r <= rows_[MemberRef]; ++r) {
            auto sig = blob(cell(MemberRef, r, 2), where(MemberRef, r));
            Reader in(sig, "a member signature");
            if (sig.empty()) fail(where(MemberRef, r) + " has no signature");
            if (sig[0] == 0x06) {
                in.u8();
                type(in, {}, 0, false);
            } else {
                methodSignature(in, {}, true);
            }
        }
        for (std::uint32_t r = 1; r <= rows_[StandAloneSig]; ++r) {
            auto sig = blob(cell(StandAloneSig, r, 0), where(StandAloneSig, r));
            if (sig.empty()) fail(where(StandAloneSig, r) + " has no signature");
            Reader in(sig, "a stand-alone signature");
            if (sig[0] == 0x07)
                locals(in, {});
            else
                methodSignature(in, {}, true);
        }
        for (std::uint32_t r = 1; r <= rows_[TypeSpec]; ++r) {
            auto sig = blob(cell(TypeSpec, r, 0), where(TypeSpec, r));
            Reader in(sig, "a type signature");
            type(in, {}, 0, false);
        }
        for (std::uint32_t r = 1; r <= rows_[Property]; ++r) {
            auto sig = blob(cell(Property, r, 2), where(Property, r));
            Reader in(sig, "a property signature");
            if ((in.u8() & 0xDF) != 0x08) fail(where(Property, r) + " has no property signature");
            std::uint32_t count = in.compressed();
            customMods(in);
            type(in, {}, 0, false);
            for (std::uint32_t i = 0; i < count; ++i) param(in, {}, false);
        }
        for (std::uint32_t r = 1; r <= rows_[MethodSpec]; ++r) {
            auto sig = blob(cell(MethodSpec, r, 1), where(MethodSpec, r));
            Reader in(sig, "a method instantiation");
            if (in.u8() != 0x0A) fail(where(MethodSpec, r) + " has no method instantiation");
            std::uint32_t count = in.compressed();
            if (count == 0 || count > 0xFFFF) fail(where(MethodSpec, r) + " has a bad number of type arguments");
            for (std::uint32_t i = 0; i < count; ++i) type(in, {}, 0, false);
        }
        for (std::uint32_t r = 1; r <= rows_[Constant]; ++r) {
            std::uint32_t et = cell(Constant, r, 0) & 0xFF;
            auto value = blob(cell(Constant, r, 2), where(Constant, r));
            std::size_t want = et == ET_BOOLEAN || et == ET_I1 || et == ET_U1 ? 1
                               : et == ET_CHAR || et == ET_I2 || et == ET_U2 ? 2
                               : et == ET_I4 || et == ET_U4 || et == ET_R4   ? 4
                               : et == ET_I8 || et == ET_U8 || et == ET_R8   ? 8
                               : 0;
            if (et == ET_STRING) {
                if (value.size() % 2) fail(where(Constant, r) + " holds a string of odd length");
            } else if (et == ET_CLASS) {
                if (value.size() != 4) fail(where(Constant, r) + " holds a bad null constant");
            } else if (!want || value.size() != want) {
                fail(where(Constant, r) + " holds a value that does not fit its type");
            }
        }
        for (std::uint32_t r = 1; r <= rows_[CustomAttribute]; ++r) {
            auto value = blob(cell(CustomAttribute, r, 2), where(CustomAttribute, r));
            if (!value.empty() && (value.size() < 2 || value[0] != 1 || value[1] != 0))
                fail(where(CustomAttribute, r) + " holds a damaged attribute value");
        }
    }

    // Returns the number of parameters.
    std::uint32_t methodSignature(Reader& in, Context cx, bool reference, int depth = 0) {
        std::uint8_t conv = in.u8();
        std::uint8_t kind = conv & 0x0F;
        if ((conv & 0x80) || kind > 5 || (!reference && kind != 0 && kind != 5)) fail("a method signature has an unknown calling convention");
        if (conv & 0x10) {
            std::uint32_t generic = in.compressed();
            if (generic == 0 || generic > 0xFFFF) fail("a method signature has a bad number of generic parameters");
            if (reference) cx.methodParams = ~0u;
        }
        std::uint32_t count = in.compressed();
        if (count > 0xFFFF || count > in.left()) fail("a method signature lists more parameters than it holds");
        param(in, cx, true, depth);
        bool sentinel = false;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (in.left() && peek(in) == ET_SENTINEL) {
                if (sentinel || kind != 5) fail("a method signature has a misplaced sentinel");
                sentinel = true;
                in.u8();
            }
            param(in, cx, false, depth);
        }
        return count;
    }

    static std::uint8_t peek(Reader& in) {
        std::size_t p = in.pos();
        std::uint8_t b = in.u8();
        in.seek(p);
        return b;
    }

    void customMods(Reader& in) {
        while (in.left() && (peek(in) == ET_CMOD_OPT || peek(in) == ET_CMOD_REQD)) {
            in.u8();
            typeToken(in);
        }
    }

    void param(Reader& in, const Context& cx, bool isReturn, int depth = 0) {
        customMods(in);
        std::uint8_t b = peek(in);
        if (b == ET_TYPEDBYREF) {
            in.u8();
            return;
        }
        if (b == ET_VOID && isReturn) {
            in.u8();
            return;
        }
        if (b == ET_BYREF) in.u8();
        type(in, cx, depth, false);
    }

    void locals(Reader& in, const Context& cx) {
        in.u8();
        std::uint32_t count = in.compressed();
        if (count == 0 || count > 0xFFFE || count > in.left()) fail("a local variable signature lists a bad number of locals");
        for (std::uint32_t i = 0; i < count; ++i) {
            for (;;) {
                std::uint8_t b = peek(in);
                if (b == ET_CMOD_OPT || b == ET_CMOD_REQD) {
                    in.u8();
                    typeToken(in);
                } else if (b == ET_PINNED) {
                    in.u8();
                } else {
                    break;
                }
            }
            std::uint8_t b = peek(in);
            if (b == ET_TYPEDBYREF) {
                in.u8();
                continue;
            }
            if (b == ET_BYREF) in.u8();
            type(in, cx, 0, false);
        }
        lastLocals_ = count;
    }

    void typeToken(Reader& in) {
        std::uint32_t coded = in.compressed();
        std::uint32_t tag = coded & 3, row = coded >> 2;
        static const std::uint8_t tables[] = {TypeDef, TypeRef, TypeSpec};
        if (tag == 3 || row == 0 || row > rows_[tables[tag]]) fail("a signature names a type that does not exist");
    }

    void type(Reader& in, const Context& cx, int depth, bool) {
        if (depth > 64) fail("a signature nests types too deeply");
        std::uint8_t et = in.u8();
        switch (et) {
            case ET_BOOLEAN: case ET_CHAR: case ET_I1: case ET_U1: case ET_I2: case ET_U2: case ET_I4: case ET_U4:
            case ET_I8: case ET_U8: case ET_R4: case ET_R8: case ET_STRING: case ET_I: case ET_U: case ET_OBJECT:
                return;
            case ET_PTR:
                customMods(in);
                if (peek(in) == ET_VOID) {
                    in.u8();
                    return;
                }
                type(in, cx, depth + 1, false);
                return;
            case ET_VALUETYPE:
            case ET_CLASS: typeToken(in); return;
            case ET_VAR:
                if (in.compressed() >= cx.typeParams) fail("a signature names a type parameter that does not exist");
                return;
            case ET_MVAR:
                if (in.compressed() >= cx.methodParams) fail("a signature names a method type parameter that does not exist");
                return;
            case ET_ARRAY: {
                type(in, cx, depth + 1, false);
                std::uint32_t rank = in.compressed();
                if (rank == 0 || rank > 32) fail("a signature has an array of a bad rank");
                std::uint32_t sizes = in.compressed();
                if (sizes > rank) fail("a signature has an array with more sizes than dimensions");
                for (std::uint32_t i = 0; i < sizes; ++i) in.compressed();
                std::uint32_t bounds = in.compressed();
                if (bounds > rank) fail("a signature has an array with more bounds than dimensions");
                for (std::uint32_t i = 0; i < bounds; ++i) in.compressed();
                return;
            }
            case ET_GENERICINST: {
                std::uint8_t k = in.u8();
                if (k != ET_CLASS && k != ET_VALUETYPE) fail("a signature has a malformed generic instance");
                typeToken(in);
                std::uint32_t count = in.compressed();
                if (count == 0 || count > 0xFFFF || count > in.left()) fail("a signature has a generic instance with a bad number of arguments");
                for (std::uint32_t i = 0; i < count; ++i) type(in, cx, depth + 1, false);
                return;
            }
            case ET_FNPTR: methodSignature(in, cx, true, depth + 1); return;
            case ET_SZARRAY:
                customMods(in);
                type(in, cx, depth + 1, false);
                return;
            default: fail("a signature holds an unknown element type");
        }
    }

    // --- method bodies and their instructions ---
    void checkMethodBodies() {
        for (std::uint32_t m = 1; m <= rows_[MethodDef]; ++m) {
            std::uint32_t rva = cell(MethodDef, m, 0);
            std::uint16_t implFlags = static_cast<std::uint16_t>(cell(MethodDef, m, 1));
            std::uint16_t flags = static_cast<std::uint16_t>(cell(MethodDef, m, 2));
            const bool bodiless = (flags & 0x0400) || (flags & 0x2000) || (implFlags & 0x1000) || (implFlags & 0x0003);
            if (!rva) {
                if (!bodiless) fail(where(MethodDef, m) + " has no body");
                continue;
            }
            if (bodiless) fail(where(MethodDef, m) + " has a body it may not have");
            methodBody(m, rva);
        }
    }

    void methodBody(std::uint32_t m, std::uint32_t rva) {
        const std::string owner = where(MethodDef, m);
        auto rest = from(rva, "the body of " + owner);
        Reader r(rest, "a method body");
        std::uint8_t first = r.u8();
        std::uint32_t codeSize, localsToken = 0;
        bool moreSections = false;
        std::size_t codeAt;
        if ((first & 3) == 2) {
            codeSize = first >> 2;
            codeAt = 1;
        } else if ((first & 3) == 3) {
            r.seek(0);
            std::uint16_t flagsAndSize = r.u16();
            if ((flagsAndSize >> 12) != 3) fail(owner + " has a body header of a bad size");
            moreSections = flagsAndSize & 0x08;
            r.u16();  // max stack
            codeSize = r.u32();
            localsToken = r.u32();
            codeAt = 12;
        } else {
            fail(owner + " has a damaged body header");
        }
        if (codeSize == 0 || codeSize > rest.size() - std::min(rest.size(), codeAt)) fail(owner + " has code that runs past its section");
        std::uint32_t localCount = 0;
        if (localsToken) {
            std::uint32_t row = localsToken & 0xFFFFFF;
            if (localsToken >> 24 != StandAloneSig || row == 0 || row > rows_[StandAloneSig])
                fail(owner + " names local variables that do not exist");
            auto sig = blob(cell(StandAloneSig, row, 0), owner);
            if (sig.empty() || sig[0] != 0x07) fail(owner + " names local variables that are not a local signature");
            Reader in(sig, "a local variable signature");
            Context cx{methodOwner_[m] ? typeParams_[methodOwner_[m]] : 0, methodParams_[m]};
            locals(in, cx);
            localCount = lastLocals_;
        }
        auto code = rest.subspan(codeAt, codeSize);
        std::vector<std::uint8_t> starts(codeSize + 1, 0);
        std::vector<std::uint32_t> targets;
        const Context cx{methodOwner_[m] ? typeParams_[methodOwner_[m]] : 0, methodParams_[m]};
        instructions(owner, code, params_[m], localCount, starts, targets, cx);
        starts[codeSize] = 1;
        for (auto t : targets)
            if (t > codeSize || !starts[t]) fail(owner + " branches to the middle of an instruction or out of its code");
        if (!moreSections) return;
        std::size_t at = (codeAt + codeSize + 3) & ~std::size_t{3};
        for (int sectionCount = 0;; ++sectionCount) {
            if (sectionCount > 64) fail(owner + " has too many body sections");
            r.seek(at);
            std::uint8_t kind = r.u8();
            bool fat = kind & 0x40;
            std::uint32_t size = r.u8();
            if (fat) {
                size |= static_cast<std::uint32_t>(r.u8()) << 8;
                size |= static_cast<std::uint32_t>(r.u8()) << 16;
            } else {
                r.u16();
            }
            if (!(kind & 0x01)) fail(owner + " has a body section that is not an exception table");
            std::size_t clauseSize = fat ? 24 : 12;
            if (size < 4 || (size - 4) % clauseSize) fail(owner + " has an exception table of a bad size");
            for (std::size_t c = 0; c < (size - 4) / clauseSize; ++c) {
                std::uint32_t flags = fat ? r.u32() : r.u16();
                std::uint32_t tryAt = fat ? r.u32() : r.u16();
                std::uint32_t tryLength = fat ? r.u32() : r.u8();
                std::uint32_t handlerAt = fat ? r.u32() : r.u16();
                std::uint32_t handlerLength = fat ? r.u32() : r.u8();
                std::uint32_t extra = r.u32();
                auto within = [&](std::uint32_t from, std::uint32_t length) {
                    return from <= codeSize && length <= codeSize - from && starts[from] && starts[from + length];
                };
                if (!within(tryAt, tryLength) || !within(handlerAt, handlerLength) || !tryLength || !handlerLength)
                    fail(owner + " has an exception clause outside its code");
                if (flags == 0) {
                    typeOperand(owner, extra);
                } else if (flags == 1) {
                    if (extra >= codeSize || !starts[extra]) fail(owner + " has a filter outside its code");
                } else if (flags != 2 && flags != 4) {
                    fail(owner + " has an exception clause of an unknown kind");
                }
            }
            if (!(kind & 0x80)) break;
            at = (r.pos() + 3) & ~std::size_t{3};
        }
    }

    enum Operand : std::uint8_t { None, I8, U8, U16i, I32, I64, R4, R8, Br8, Br32, Switch, TokMethod, TokField, TokType, TokString, TokSig, TokAny, ArgS, LocS, Arg16, Loc16, Bad };

    static Operand oneByte(std::uint8_t op) {
        if (op <= 0x0D) return None;
        if (op == 0x0E || op == 0x0F || op == 0x10) return ArgS;
        if (op >= 0x11 && op <= 0x13) return LocS;
        if (op >= 0x14 && op <= 0x1E) return None;
        switch (op) {
            case 0x1F: return I8;
            case 0x20: return I32;
            case 0x21: return I64;
            case 0x22: return R4;
            case 0x23: return R8;
            case 0x25: case 0x26: case 0x2A: return None;
            case 0x27: case 0x28: return TokMethod;
            case 0x29: return TokSig;
            case 0x45: return Switch;
            case 0x6F: case 0x73: return TokMethod;
            case 0x70: case 0x71: case 0x74: case 0x75: case 0x79: case 0x81: case 0x8C: case 0x8D: case 0x8F: case 0xA3:
            case 0xA4: case 0xA5: case 0xC2: case 0xC6: return TokType;
            case 0x72: return TokString;
            case 0x76: case 0x7A: case 0x8E: case 0xC3: case 0xDF: case 0xE0: return None;
            case 0xD0: return TokAny;
            case 0xDD: return Br32;
            case 0xDE: return Br8;
            default: break;
        }
        if (op >= 0x2B && op <= 0x37) return Br8;
        if (op >= 0x38 && op <= 0x44) return Br32;
        if (op >= 0x46 && op <= 0x6E) return None;
        if (op >= 0x7B && op <= 0x80) return TokField;
        if (op >= 0x82 && op <= 0x8B) return None;
        if (op >= 0x90 && op <= 0xA2) return None;
        if (op >= 0xB3 && op <= 0xBA) return None;
        if (op >= 0xD1 && op <= 0xDC) return None;
        return Bad;
    }

    static Operand twoByte(std::uint8_t op) {
        switch (op) {
            case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x0F: case 0x11: case 0x13: case 0x14:
            case 0x17: case 0x18: case 0x1A: case 0x1D: case 0x1E: return None;
            case 0x06: case 0x07: return TokMethod;
            case 0x09: case 0x0A: case 0x0B: return Arg16;
            case 0x0C: case 0x0D: case 0x0E: return Loc16;
            case 0x12: case 0x19: return U8;
            case 0x15: case 0x16: case 0x1C: return TokType;
            default: return Bad;
        }
    }

    void instructions(const std::string& owner, std::span<const std::uint8_t> code, std::uint32_t args, std::uint32_t localCount,
                      std::vector<std::uint8_t>& starts, std::vector<std::uint32_t>& targets, const Context& cx) {
        Reader r(code, "the code of a method");
        while (!r.done()) {
            starts[r.pos()] = 1;
            std::uint8_t op = r.u8();
            Operand kind = op == 0xFE ? twoByte(r.u8()) : oneByte(op);
            switch (kind) {
                case None: break;
                case I8: case U8: r.u8(); break;
                case U16i: r.u16(); break;
                case I32: case R4: r.u32(); break;
                case I64: case R8: r.u64(); break;
                case ArgS: if (r.u8() >= args) fail(owner + " uses an argument it does not have"); break;
                case LocS: if (r.u8() >= localCount) fail(owner + " uses a local variable it does not have"); break;
                case Arg16: if (r.u16() >= args) fail(owner + " uses an argument it does not have"); break;
                case Loc16: if (r.u16() >= localCount) fail(owner + " uses a local variable it does not have"); break;
                case Br8: {
                    auto d = static_cast<std::int8_t>(r.u8());
                    targets.push_back(static_cast<std::uint32_t>(static_cast<std::int64_t>(r.pos()) + d));
                    break;
                }
                case Br32: {
                    auto d = static_cast<std::int32_t>(r.u32());
                    targets.push_back(static_cast<std::uint32_t>(static_cast<std::int64_t>(r.pos()) + d));
                    break;
                }
                case Switch: {
                    std::uint32_t n = r.u32();
                    if (n > r.left() / 4) fail(owner + " has a switch that runs past its code");
                    std::vector<std::int32_t> offsets(n);
                    for (auto& o : offsets) o = static_cast<std::int32_t>(r.u32());
                    for (auto o : offsets) targets.push_back(static_cast<std::uint32_t>(static_cast<std::int64_t>(r.pos()) + o));
                    break;
                }
                case TokMethod: member(owner, token(owner, r.u32(), {MethodDef, MemberRef, MethodSpec}), cx, false); break;
                case TokField: member(owner, token(owner, r.u32(), {Field, MemberRef}), cx, true); break;
                case TokType: inContext(owner, typeOperand(owner, r.u32()), cx); break;
                case TokSig: token(owner, r.u32(), {StandAloneSig}); break;
                case TokAny: token(owner, r.u32(), {TypeDef, TypeRef, TypeSpec, MethodDef, MemberRef, Field, MethodSpec}); break;
                case TokString: userString(owner, r.u32()); break;
                case Bad: fail(owner + " holds an unknown instruction");
            }
        }
        for (auto& t : targets)
            if (static_cast<std::int32_t>(t) < 0) t = static_cast<std::uint32_t>(code.size() + 1);
    }

    std::uint32_t typeOperand(const std::string& owner, std::uint32_t tok) { return token(owner, tok, {TypeDef, TypeRef, TypeSpec}); }

    std::uint32_t token(const std::string& owner, std::uint32_t tok, std::initializer_list<std::uint8_t> allowed) {
        std::uint8_t table = static_cast<std::uint8_t>(tok >> 24);
        std::uint32_t row = tok & 0xFFFFFF;
        if (std::find(allowed.begin(), allowed.end(), table) == allowed.end() || row == 0 || row > rows_[table])
            fail(owner + " refers to metadata that does not exist");
        return tok;
    }

    // A type named by code: a generic definition cannot be used open, and the type parameters
    // a type signature names must be those of the method using it.
    void inContext(const std::string& owner, std::uint32_t tok, const Context& cx) {
        std::uint32_t row = tok & 0xFFFFFF;
        switch (tok >> 24) {
            case TypeSpec: {
                auto sig = blob(cell(TypeSpec, row, 0), where(TypeSpec, row));
                Reader in(sig, "a type signature");
                type(in, cx, 0, false);
                break;
            }
            case TypeDef:
                if (typeParams_[row]) fail(owner + " uses the generic type " + where(TypeDef, row) + " without type arguments");
                break;
            case TypeRef:
                if (string(cell(TypeRef, row, 1)).find('`') != std::string_view::npos)
                    fail(owner + " uses the generic type " + where(TypeRef, row) + " without type arguments");
                break;
        }
    }

    // A method or field called or used by code: of a type with its type arguments given, and a
    // generic method only through an instantiation. A member reference must be of the kind the
    // instruction names: a call of a field reference is no call the runtime can check.
    void member(const std::string& owner, std::uint32_t tok, const Context& cx, bool field) {
        std::uint32_t row = tok & 0xFFFFFF;
        switch (tok >> 24) {
            case MethodDef:
                if (methodParams_[row]) fail(owner + " calls the generic " + where(MethodDef, row) + " without type arguments");
                if (methodOwner_[row]) inContext(owner, (TypeDef << 24) | methodOwner_[row], cx);
                break;
            case Field:
                if (fieldOwner_[row]) inContext(owner, (TypeDef << 24) | fieldOwner_[row], cx);
                break;
            case MemberRef: {
                auto sig = blob(cell(MemberRef, row, 2), where(MemberRef, row));
                if (sig.empty() || (sig[0] == 0x06) != field)
                    fail(owner + " uses " + where(MemberRef, row) + " as a " + (field ? "field" : "method") + ", which it is not");
                if (sig[0] & 0x10) fail(owner + " calls the generic " + where(MemberRef, row) + " without type arguments");
                memberParent(owner, row, cx);
                break;
            }
            case MethodSpec: {
                auto sig = blob(cell(MethodSpec, row, 1), where(MethodSpec, row));
                Reader in(sig, "a method instantiation");
                in.u8();
                std::uint32_t count = in.compressed();
                for (std::uint32_t i = 0; i < count; ++i) type(in, cx, 0, false);
                auto [table, method] = decode(MethodDefOrRef, cell(MethodSpec, row, 0));
                if (table == MethodDef) {
                    if (!methodParams_[method]) fail(where(MethodSpec, row) + " instantiates a method that is not generic");
                    if (methodOwner_[method]) inContext(owner, (TypeDef << 24) | methodOwner_[method], cx);
                } else {
                    auto target = blob(cell(MemberRef, method, 2), where(MemberRef, method));
                    if (target.empty() || !(target[0] & 0x10)) fail(where(MethodSpec, row) + " instantiates a method that is not generic");
                    memberParent(owner, method, cx);
                }
                break;
            }
        }
    }

    void memberParent(const std::string& owner, std::uint32_t memberRef, const Context& cx) {
        auto [table, parent] = decode(MemberRefParent, cell(MemberRef, memberRef, 0));
        if (table == TypeDef || table == TypeRef || table == TypeSpec) inContext(owner, (static_cast<std::uint32_t>(table) << 24) | parent, cx);
    }

    void userString(const std::string& owner, std::uint32_t tok) {
        std::uint32_t index = tok & 0xFFFFFF;
        if (tok >> 24 != 0x70 || !userStrings_.present || index == 0 || index >= userStrings_.bytes.size())
            fail(owner + " loads a string outside the user string heap");
        Reader r(userStrings_.bytes, "a user string");
        r.seek(index);
        std::uint32_t length = r.compressed();
        if (length > r.left() || length % 2 == 0) fail(owner + " loads a damaged user string");
    }

    // --- data the runtime reads by address ---
    void checkData() {
        for (std::uint32_t r = 1; r <= rows_[FieldRVA]; ++r) {
            std::uint32_t field = cell(FieldRVA, r, 1);
            at(cell(FieldRVA, r, 0), fieldDataSize(field), "the data of " + where(Field, field));
        }
        for (std::uint32_t r = 1; r <= rows_[ManifestResource]; ++r) {
            if (decode(Implementation, cell(ManifestResource, r, 3)).second) continue;  // in another file
            std::uint32_t offset = cell(ManifestResource, r, 0);
            if (offset > resources_.size() || resources_.size() - offset < 4) fail(where(ManifestResource, r) + " lies outside the resources");
            Reader in(resources_.subspan(offset), "a resource");
            if (in.u32() > in.left()) fail(where(ManifestResource, r) + " runs past the resources");
        }
    }

    // Bytes of a field's initial data: its value type's declared size, or its primitive's.
    std::uint32_t fieldDataSize(std::uint32_t field) const {
        auto sig = blob(cell(Field, field, 2), where(Field, field));
        Reader in(sig, "a field signature");
        in.u8();
        std::uint8_t et = in.u8();
        switch (et) {
            case ET_BOOLEAN: case ET_I1: case ET_U1: return 1;
            case ET_CHAR: case ET_I2: case ET_U2: return 2;
            case ET_I4: case ET_U4: case ET_R4: return 4;
            case ET_I8: case ET_U8: case ET_R8: case ET_I: case ET_U: return 8;
            case ET_VALUETYPE: {
                std::uint32_t coded = in.compressed();
                if ((coded & 3) != 0) fail("the data of " + where(Field, field) + " has a type of another module");
                for (std::uint32_t r = 1; r <= rows_[ClassLayout]; ++r)
                    if (cell(ClassLayout, r, 2) == coded >> 2) return std::max<std::uint32_t>(1, cell(ClassLayout, r, 1));
                fail("the data of " + where(Field, field) + " has a type of no declared size");
            }
            default: fail("the data of " + where(Field, field) + " is not of a value type");
        }
    }

    std::span<const std::uint8_t> image_;
    std::vector<Section> sections_;
    std::uint32_t metadataRva_ = 0, metadataSize_ = 0, flags_ = 0, entryPoint_ = 0, resourcesRva_ = 0, resourcesSize_ = 0;
    std::span<const std::uint8_t> metadata_, resources_;
    Heap tables_, strings_, userStrings_, guids_, blobs_;
    std::uint8_t heapSizes_ = 0;
    std::array<std::uint32_t, TableCount> rows_{};
    std::array<std::vector<std::size_t>, TableCount> offsets_, widths_;
    std::array<std::size_t, TableCount> rowSize_{}, tableAt_{};
    std::vector<std::uint32_t> methodOwner_, fieldOwner_, typeParams_, methodParams_, params_;
    std::uint32_t lastLocals_ = 0;
};

}  // namespace

std::string moduleImageFault(std::span<const std::uint8_t> image) {
    try {
        ImageCheck(image).run();
        return {};
    } catch (const Fault& f) {
        return f.what();
    }
}

}  // namespace hm
