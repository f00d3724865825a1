/*
 * Holds two constant lookup lists that describe the metadata tables: how a coded index packs the
 * choice of table into its low bits, and which columns the rows of each table have. Both are
 * indexed by enum value, so the order of their entries must match Coded and Table. MetadataTables
 * derives column widths, index checks and sort checks from them, so a wrong entry can shift the
 * cells read after it.
 */
#include "scripthost/image_check/metadata_schema.h"

namespace hm::image_check {

// An entry gives the number of tag bits, then the tables by tag, so a table's position in the list
// is its tag. Where a list is shorter than its bits allow, as with 22 tables for 5 bits,
// MetadataTables::decode rejects the tags left over.
const std::array<CodedKind, CodedCount>& codedKinds() {
    // The kNone entries hold places so that later tags keep their numbers: CustomAttributeType has
    // 3 bits, so the value 0x1A is tag 2 and row 3, a MethodDef.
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

// A column's second value depends on its kind: a Table for Index and List, a Coded for the coded
// kinds. The number after the columns is the zero-based sort column, so ClassLayout's 2 is its
// TypeDef index; without one, the order of the table is not checked.
const std::array<Schema, TableCount>& schemas() {
    // Tables that MetadataTables refuses, such as FieldPtr and EncLog, still need entries: they
    // keep later positions in step and supply the name in the fault text.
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

}  // namespace hm::image_check
