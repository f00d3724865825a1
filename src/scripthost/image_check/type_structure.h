// What the runtime builds from the rows of a module's tables: names, flags that promise rows
// elsewhere, member lists in order, generic parameters numbered per owner, inheritance, nesting
// and interfaces without cycles, class layouts and the entry point, all checked here.
#pragma once

#include <cstdint>
#include <vector>

#include "scripthost/image_check/metadata_tables.h"

namespace hm::image_check {

// Found on the way, for the checks of signatures and code.
struct TypeStructure {
    std::vector<std::uint32_t> methodOwner, fieldOwner;   // the TypeDef row of each MethodDef, Field row (0: none)
    std::vector<std::uint32_t> typeParams, methodParams;  // the generic parameters of each TypeDef, MethodDef row
};

// Throws a Fault. The rows must have passed MetadataTables::checkRows.
TypeStructure checkTypeStructure(const MetadataTables& md, std::uint32_t entryPoint);

}  // namespace hm::image_check
