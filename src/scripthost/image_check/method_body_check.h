// The method bodies of a module image: each body's header and code within its section, every
// instruction known and its operand naming what exists (arguments, locals, tokens, user strings,
// types and members as the method's generic context allows), branches that land on the start of
// an instruction, and exception clauses within the code.
#pragma once

#include "scripthost/image_check/image_layout.h"
#include "scripthost/image_check/metadata_tables.h"
#include "scripthost/image_check/signature_check.h"
#include "scripthost/image_check/type_structure.h"

namespace hm::image_check {

// Throws a Fault. The signatures must have passed SignatureCheck::checkAll.
void checkMethodBodies(const ImageLayout& layout, const MetadataTables& md, const TypeStructure& s, SignatureCheck& sigs);

}  // namespace hm::image_check
