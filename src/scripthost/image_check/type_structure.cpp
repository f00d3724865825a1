/*
 * Checks the tables that describe types and members against each other, and builds the
 * TypeStructure that the signature and method body checks index by row. Child lists are shown to
 * be in order before they become owner ranges, since a range is read from two neighbouring rows.
 * The searches for cycles in inheritance, nesting and interfaces follow only types of this module,
 * because a type defined elsewhere ends the chain. Column values serve directly as indices, so
 * they must lie within their tables before this runs.
 */
#include "scripthost/image_check/type_structure.h"

#include <utility>

#include "scripthost/image_check/image_reader.h"

namespace hm::image_check {

namespace {

class StructureCheck {
public:
    StructureCheck(const MetadataTables& md, std::uint32_t entryPoint) : md_(md), entryPoint_(entryPoint) {}

    TypeStructure run() {
        checkStructure();
        // Returning a member would copy it, so it is moved out; run is therefore good for one
        // call.
        return std::move(s_);
    }

private:
    void checkStructure() {
        if (md_.string(md_.cell(Assembly, 1, 7)).empty()) fail("the assembly has no name");
        for (std::uint32_t r = 1; r <= md_.rows(AssemblyRef); ++r) {
            if (md_.string(md_.cell(AssemblyRef, r, 6)).empty()) fail(md_.where(AssemblyRef, r) + " has no name");
            auto key = md_.blob(md_.cell(AssemblyRef, r, 5), AssemblyRef, r);
            // With flag 1 clear the blob is a key token, which must be absent or 8 bytes long;
            // with it set, the length is not limited here.
            if (!(md_.cell(AssemblyRef, r, 4) & 1) && !key.empty() && key.size() != 8)
                fail(md_.where(AssemblyRef, r) + " has a public key token that is not 8 bytes");
        }
        for (std::uint32_t r = 1; r <= md_.rows(TypeRef); ++r)
            if (md_.string(md_.cell(TypeRef, r, 1)).empty()) fail(md_.where(TypeRef, r) + " has no name");
        for (std::uint32_t r = 1; r <= md_.rows(MemberRef); ++r)
            if (md_.string(md_.cell(MemberRef, r, 1)).empty()) fail(md_.where(MemberRef, r) + " has no name");
        for (std::uint32_t r = 1; r <= md_.rows(MethodDef); ++r)
            if (md_.string(md_.cell(MethodDef, r, 3)).empty()) fail(md_.where(MethodDef, r) + " has no name");
        for (std::uint32_t r = 1; r <= md_.rows(Field); ++r)
            if (md_.string(md_.cell(Field, r, 1)).empty()) fail(md_.where(Field, r) + " has no name");
        for (std::uint32_t r = 1; r <= md_.rows(TypeDef); ++r)
            if (md_.string(md_.cell(TypeDef, r, 1)).empty()) fail(md_.where(TypeDef, r) + " has no name");
        checkFlags();
        // These tables store only the first child of each row, and the list ends where the next
        // row's begins. The owner loops below depend on that order: a first child smaller than the
        // one before would make the ranges overlap.
        ascending(TypeDef, 4, "fields");
        ascending(TypeDef, 5, "methods");
        ascending(MethodDef, 5, "parameters");
        ascending(EventMap, 1, "events");
        ascending(PropertyMap, 1, "properties");
        // Which type owns each method, for the generic parameters its signatures may name.
        s_.methodOwner.assign(md_.rows(MethodDef) + 1, 0);
        for (std::uint32_t t = 1; t <= md_.rows(TypeDef); ++t) {
            std::uint32_t first = md_.cell(TypeDef, t, 5);
            // The last type has no next row, so its range runs to the end of the table. With first
            // methods 1 and 4 in two types and 6 methods in all, type 1 owns 1 to 3 and type 2
            // owns 4 to 6.
            std::uint32_t end = t < md_.rows(TypeDef) ? md_.cell(TypeDef, t + 1, 5) : md_.rows(MethodDef) + 1;
            for (std::uint32_t m = first; m < end; ++m) s_.methodOwner[m] = t;
        }
        s_.fieldOwner.assign(md_.rows(Field) + 1, 0);
        for (std::uint32_t t = 1; t <= md_.rows(TypeDef); ++t) {
            std::uint32_t first = md_.cell(TypeDef, t, 4);
            std::uint32_t end = t < md_.rows(TypeDef) ? md_.cell(TypeDef, t + 1, 4) : md_.rows(Field) + 1;
            for (std::uint32_t f = first; f < end; ++f) s_.fieldOwner[f] = t;
        }
        // Generic parameters: numbered 0, 1, ... per owner.
        s_.typeParams.assign(md_.rows(TypeDef) + 1, 0);
        s_.methodParams.assign(md_.rows(MethodDef) + 1, 0);
        for (std::uint32_t r = 1; r <= md_.rows(GenericParam); ++r) {
            auto [table, owner] = md_.decode(TypeOrMethodDef, md_.cell(GenericParam, r, 2));
            // count is a reference into the result, so it serves both as the number expected next
            // and as the final total. An owner's rows must read 0, 1, 2 in table order; a repeated
            // or skipped number fails.
            std::uint32_t& count = table == TypeDef ? s_.typeParams[owner] : s_.methodParams[owner];
            if (md_.cell(GenericParam, r, 0) != count) fail(md_.where(GenericParam, r) + " is numbered out of order");
            ++count;
        }
        // Inheritance and nesting without cycles.
        for (std::uint32_t t = 1; t <= md_.rows(TypeDef); ++t) {
            std::uint32_t at = t;
            for (std::uint32_t steps = 0; at; ++steps) {
                // Without a cycle a chain passes through each type at most once, so it reaches 0
                // within as many steps as there are rows. Taking more steps means that some type
                // came round again.
                if (steps > md_.rows(TypeDef)) fail(md_.where(TypeDef, t) + " derives from itself");
                at = baseTypeDef(at);
            }
        }
        std::vector<std::uint32_t> enclosing(md_.rows(TypeDef) + 1, 0);
        for (std::uint32_t r = 1; r <= md_.rows(NestedClass); ++r) {
            std::uint32_t nested = md_.cell(NestedClass, r, 0), outer = md_.cell(NestedClass, r, 1);
            // A type has one enclosing type at most. The walk below relies on this, as enclosing
            // can hold only one outer row for each type.
            if (enclosing[nested]) fail(md_.where(NestedClass, r) + " nests a type a second time");
            enclosing[nested] = outer;
        }
        for (std::uint32_t t = 1; t <= md_.rows(TypeDef); ++t) {
            std::uint32_t at = t;
            for (std::uint32_t steps = 0; at; ++steps) {
                if (steps > md_.rows(TypeDef)) fail(md_.where(TypeDef, t) + " is nested in itself");
                at = enclosing[at];
            }
        }
        // Interfaces of the module's own types without cycles.
        std::vector<std::vector<std::uint32_t>> interfaces(md_.rows(TypeDef) + 1);
        for (std::uint32_t r = 1; r <= md_.rows(InterfaceImpl); ++r) {
            auto [table, row] = md_.decode(TypeDefOrRef, md_.cell(InterfaceImpl, r, 1));
            // An interface given as a generic instance becomes an edge to its generic definition.
            // row is assigned first and table depends on it: when row comes back 0, table stays
            // TypeSpec and the next line drops the entry.
            if (table == TypeSpec) row = genericTypeDefOf(row), table = row ? TypeDef : TypeSpec;
            if (table == TypeDef) interfaces[md_.cell(InterfaceImpl, r, 0)].push_back(row);
        }
        std::vector<std::uint8_t> state(md_.rows(TypeDef) + 1, 0);
        for (std::uint32_t t = 1; t <= md_.rows(TypeDef); ++t) visitInterfaces(t, interfaces, state);
        for (std::uint32_t r = 1; r <= md_.rows(ClassLayout); ++r) {
            std::uint32_t packing = md_.cell(ClassLayout, r, 0);
            // A power of two has no bit in common with the number below it: 8 & 7 is 0, while 6 &
            // 5 is 4 and fails. A packing of 0 passes.
            if (packing > 128 || (packing & (packing - 1))) fail(md_.where(ClassLayout, r) + " has a bad packing size");
            if (md_.cell(ClassLayout, r, 1) > (16u << 20)) fail(md_.where(ClassLayout, r) + " has an impossible class size");
        }
        if (entryPoint_) {
            // A zero entry point is accepted as none. Otherwise it is a token, with the table in
            // the top byte and the row in the low 24 bits.
            if (entryPoint_ >> 24 != MethodDef || (entryPoint_ & 0xFFFFFF) == 0 || (entryPoint_ & 0xFFFFFF) > md_.rows(MethodDef))
                fail("the entry point is not a method of the module");
        }
    }

    // Flags that promise rows elsewhere, or that contradict each other, the runtime trusts.
    void checkFlags() {
        std::vector<std::uint8_t> fieldRva(md_.rows(Field) + 1), fieldConstant(md_.rows(Field) + 1), paramConstant(md_.rows(Param) + 1),
            propertyConstant(md_.rows(Property) + 1), pinvoke(md_.rows(MethodDef) + 1);
        for (std::uint32_t r = 1; r <= md_.rows(FieldRVA); ++r) fieldRva[md_.cell(FieldRVA, r, 1)] = 1;
        for (std::uint32_t r = 1; r <= md_.rows(Constant); ++r) {
            auto [table, row] = md_.decode(HasConstant, md_.cell(Constant, r, 1));
            (table == Field ? fieldConstant : table == Param ? paramConstant : propertyConstant)[row] = 1;
        }
        for (std::uint32_t r = 1; r <= md_.rows(ImplMap); ++r) {
            auto [table, row] = md_.decode(MemberForwarded, md_.cell(ImplMap, r, 1));
            // The coded parent can also be a field, but only the import flag of methods is
            // compared below.
            if (table == MethodDef) pinvoke[row] = 1;
        }
        for (std::uint32_t r = 1; r <= md_.rows(Field); ++r) {
            std::uint32_t flags = md_.cell(Field, r, 0);
            if ((flags & 0x7) == 7) fail(md_.where(Field, r) + " has an unknown access");
            // Comparing two truth values catches both cases, a flag without its row and a row
            // without its flag. The tests for constants and native imports below work the same
            // way.
            if (((flags & 0x0100) != 0) != (fieldRva[r] != 0)) fail(md_.where(Field, r) + " and the field data table disagree");
            if (((flags & 0x8000) != 0) != (fieldConstant[r] != 0)) fail(md_.where(Field, r) + " and the constant table disagree");
            if ((flags & 0x0040) && !(flags & 0x0010)) fail(md_.where(Field, r) + " is a literal but not static");
        }
        for (std::uint32_t r = 1; r <= md_.rows(Param); ++r)
            if (((md_.cell(Param, r, 0) & 0x1000) != 0) != (paramConstant[r] != 0)) fail(md_.where(Param, r) + " and the constant table disagree");
        for (std::uint32_t r = 1; r <= md_.rows(Property); ++r)
            if (((md_.cell(Property, r, 0) & 0x1000) != 0) != (propertyConstant[r] != 0))
                fail(md_.where(Property, r) + " and the constant table disagree");
        for (std::uint32_t r = 1; r <= md_.rows(MethodDef); ++r) {
            std::uint32_t flags = md_.cell(MethodDef, r, 2);
            auto sig = md_.blob(md_.cell(MethodDef, r, 4), MethodDef, r);
            // Must come before sig[0] is read below. SignatureCheck::checkAll also reads the first
            // byte of each method signature directly and counts on it being there.
            if (sig.empty()) fail(md_.where(MethodDef, r) + " has no signature");
            const bool isStatic = flags & 0x0010, isVirtual = flags & 0x0040, isAbstract = flags & 0x0400;
            if ((flags & 0x7) == 7) fail(md_.where(MethodDef, r) + " has an unknown access");
            // Static and the signature's 0x20 instance bit must be opposites, so equal values are
            // the error: a static method with 0x20 fails, and so does an instance method without
            // it.
            if (isStatic == ((sig[0] & 0x20) != 0)) fail(md_.where(MethodDef, r) + " and its signature disagree on whether it has an instance");
            if (isStatic && (isVirtual || isAbstract)) fail(md_.where(MethodDef, r) + " is static and virtual");
            if (isAbstract && !isVirtual) fail(md_.where(MethodDef, r) + " is abstract but not virtual");
            if (((flags & 0x2000) != 0) != (pinvoke[r] != 0)) fail(md_.where(MethodDef, r) + " and the native import table disagree");
        }
    }

    // Depth-first search in which 1 marks a type still on the current path, so meeting it again is
    // a cycle, and 2 marks one that is finished. When A lists B and C and both list D, the second
    // visit finds D at 2 and passes.
    void visitInterfaces(std::uint32_t t, const std::vector<std::vector<std::uint32_t>>& edges, std::vector<std::uint8_t>& state) {
        if (state[t] == 2) return;
        if (state[t] == 1) fail(md_.where(TypeDef, t) + " implements itself");
        state[t] = 1;
        for (auto next : edges[t]) visitInterfaces(next, edges, state);
        state[t] = 2;
    }

    void ascending(int table, int column, const char* what) const {
        // Equal values are in order, since a row with an empty list begins where the next one
        // does: with first methods 1, 4, 4, the second type has none.
        for (std::uint32_t r = 2; r <= md_.rows(table); ++r)
            if (md_.cell(table, r, column) < md_.cell(table, r - 1, column))
                fail(md_.where(table, r) + " lists its " + what + " out of order");
    }

    // The TypeDef row a type derives from when that is a type of the module (directly or as a
    // generic instance), else 0.
    std::uint32_t baseTypeDef(std::uint32_t t) const {
        auto [table, row] = md_.decode(TypeDefOrRef, md_.cell(TypeDef, t, 3));
        if (table == TypeDef) return row;
        if (table == TypeSpec && row) return genericTypeDefOf(row);
        // A base in another module, named by a TypeRef, ends the chain, as that type's own base is
        // not in these tables.
        return 0;
    }
    // For a TypeSpec of a generic instance of a type of the module, that type's row.
    std::uint32_t genericTypeDefOf(std::uint32_t typeSpecRow) const {
        auto sig = md_.blob(md_.cell(TypeSpec, typeSpecRow, 0), TypeSpec, typeSpecRow);
        if (sig.size() < 3 || sig[0] != ET_GENERICINST) return 0;
        Reader r(sig, "a type signature");
        r.skip(2);
        std::uint32_t coded = r.compressed();
        // The low two bits give the table and the rest the row: 12 is tag 0, a TypeDef, and row 3,
        // while 13 is in another table and gives 0. The row is compared with the table size
        // because the signature check needs this result and so runs later.
        return (coded & 3) == 0 && coded >> 2 <= md_.rows(TypeDef) ? coded >> 2 : 0;
    }

    const MetadataTables& md_;
    const std::uint32_t entryPoint_;
    TypeStructure s_;
};

}  // namespace

TypeStructure checkTypeStructure(const MetadataTables& md, std::uint32_t entryPoint) {
    return StructureCheck(md, entryPoint).run();
}

}  // namespace hm::image_check
