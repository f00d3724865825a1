/*
 * Checks that field initial data and embedded resources stay inside the ranges the image gives
 * them, throwing at the first that does not. For fields, checkAddressedData takes the size
 * fieldDataSize works out from the signature and has the layout resolve address and size together.
 * Resources are addressed by offset within one block.
 */
#include "scripthost/image_check/addressed_data.h"

#include <algorithm>

#include "scripthost/image_check/image_reader.h"

namespace hm::image_check {

namespace {

// Bytes of a field's initial data: its value type's declared size, or its primitive's.
std::uint32_t fieldDataSize(const MetadataTables& md, std::uint32_t field) {
    auto sig = md.blob(md.cell(Field, field, 2), Field, field);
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
            // The low two bits tag the table and the rest is the row: 0x14 has tag 0 and names row
            // 5 of this module's own types.
            if ((coded & 3) != 0) fail("the data of " + md.where(Field, field) + " has a type of another module");
            // Rows count from 1. A declared size of 0 is taken as 1, so the address must still
            // hold a byte; a type with no layout row fails below.
            for (std::uint32_t r = 1; r <= md.rows(ClassLayout); ++r)
                if (md.cell(ClassLayout, r, 2) == coded >> 2) return std::max<std::uint32_t>(1, md.cell(ClassLayout, r, 1));
            fail("the data of " + md.where(Field, field) + " has a type of no declared size");
        }
        default: fail("the data of " + md.where(Field, field) + " is not of a value type");
    }
}

}  // namespace

void checkAddressedData(const ImageLayout& layout, const MetadataTables& md) {
    const auto resources = layout.resources();
    for (std::uint32_t r = 1; r <= md.rows(FieldRVA); ++r) {
        std::uint32_t field = md.cell(FieldRVA, r, 1);
        // Called only for its bounds check; the bytes it returns are dropped.
        layout.at(md.cell(FieldRVA, r, 0), fieldDataSize(md, field), "the data of " + md.where(Field, field));
    }
    for (std::uint32_t r = 1; r <= md.rows(ManifestResource); ++r) {
        if (md.decode(Implementation, md.cell(ManifestResource, r, 3)).second) continue;  // in another file
        std::uint32_t offset = md.cell(ManifestResource, r, 0);
        // Comparing the offset first keeps the unsigned subtraction from wrapping. Four bytes must
        // remain for the length prefix: offset 97 in 100 bytes leaves 3 and fails.
        if (offset > resources.size() || resources.size() - offset < 4) fail(md.where(ManifestResource, r) + " lies outside the resources");
        Reader in(resources.subspan(offset), "a resource");
        if (in.u32() > in.left()) fail(md.where(ManifestResource, r) + " runs past the resources");
    }
}

}  // namespace hm::image_check
