// What the metadata of a module image is made of, as the check reads it: the tables and their
// columns (with the column each sorted table is ordered by), the coded indexes that name a row
// of one of several tables, and the element types of signatures.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hm::image_check {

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

const std::array<CodedKind, CodedCount>& codedKinds();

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

const std::array<Schema, TableCount>& schemas();

// Element types of signatures.
enum : std::uint8_t {
    ET_VOID = 0x01, ET_BOOLEAN, ET_CHAR, ET_I1, ET_U1, ET_I2, ET_U2, ET_I4, ET_U4, ET_I8, ET_U8, ET_R4, ET_R8, ET_STRING,
    ET_PTR, ET_BYREF, ET_VALUETYPE, ET_CLASS, ET_VAR, ET_ARRAY, ET_GENERICINST, ET_TYPEDBYREF, ET_I = 0x18, ET_U = 0x19,
    ET_FNPTR = 0x1B, ET_OBJECT, ET_SZARRAY, ET_MVAR, ET_CMOD_REQD, ET_CMOD_OPT, ET_SENTINEL = 0x41, ET_PINNED = 0x45
};

}  // namespace hm::image_check
