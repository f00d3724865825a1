// The signature blobs of a module image: of fields, methods, member references, stand-alone
// signatures, type signatures (TypeSpec rows), properties and method instantiations, with the
// constants and attribute values beside them. Each type they name must exist, and each type parameter must be
// one its owner declares.
#pragma once

#include <cstdint>
#include <vector>

#include "scripthost/image_check/image_reader.h"
#include "scripthost/image_check/metadata_tables.h"
#include "scripthost/image_check/type_structure.h"

namespace hm::image_check {

// The generic parameters a signature may name.
struct GenericContext {
    std::uint32_t typeParams = ~0u;    // how many VAR the signature may name (~0 when unknown)
    std::uint32_t methodParams = ~0u;  // how many MVAR
};

class SignatureCheck {
public:
    SignatureCheck(const MetadataTables& md, const TypeStructure& s) : md_(md), s_(s) {}

    // Every signature blob the tables name; throws a Fault.
    void checkAll();
    // The arguments of a MethodDef row, its instance included, once checkAll has run.
    std::uint32_t arguments(std::uint32_t method) const { return params_[method]; }
    // What the signatures of a MethodDef row's own code may name.
    GenericContext contextOf(std::uint32_t method) const {
        return {s_.methodOwner[method] ? s_.typeParams[s_.methodOwner[method]] : 0, s_.methodParams[method]};
    }

    // One type read from a signature.
    void type(Reader& in, const GenericContext& cx, int depth = 0);
    // A local variable signature; returns how many locals it declares.
    std::uint32_t locals(Reader& in, const GenericContext& cx);

private:
    // Returns the number of parameters.
    std::uint32_t methodSignature(Reader& in, GenericContext cx, bool reference, int depth = 0);
    void customMods(Reader& in);
    void param(Reader& in, const GenericContext& cx, bool isReturn, int depth = 0);
    void typeToken(Reader& in);

    const MetadataTables& md_;
    const TypeStructure& s_;
    std::vector<std::uint32_t> params_;
};

}  // namespace hm::image_check
