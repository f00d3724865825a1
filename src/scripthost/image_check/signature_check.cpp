/*
 * Reads signature blobs by recursive descent, with type at the centre: parameters, locals, arrays,
 * pointers and generic instances all come back to it. checkAll goes through the tables and gives
 * each blob the limits on type parameters that its row implies, or none where the row does not
 * show who will use it. On the way it fills params_, which arguments() reads, so it must run
 * before the method bodies are checked. That later check reads some blobs again under a method's
 * own limits.
 */
#include "scripthost/image_check/signature_check.h"

namespace hm::image_check {

void SignatureCheck::checkAll() {
    for (std::uint32_t r = 1; r <= md_.rows(Field); ++r) {
        // A field belongs to no method, so its limit for method type parameters is 0 and any MVAR
        // in it is refused.
        GenericContext cx{s_.fieldOwner[r] ? s_.typeParams[s_.fieldOwner[r]] : 0, 0};
        auto sig = md_.blob(md_.cell(Field, r, 2), Field, r);
        Reader in(sig, "a field signature");
        if (in.u8() != 0x06) fail(md_.where(Field, r) + " has no field signature");
        type(in, cx, 0);
    }
    params_.assign(md_.rows(MethodDef) + 1, 0);
    for (std::uint32_t r = 1; r <= md_.rows(MethodDef); ++r) {
        GenericContext cx = contextOf(r);
        auto sig = md_.blob(md_.cell(MethodDef, r, 4), MethodDef, r);
        Reader in(sig, "a method signature");
        std::uint32_t count = methodSignature(in, cx, false);
        // The 0x20 bit says the method has an instance, which is an argument but is not in the
        // signature's count: two parameters and this bit give 3.
        params_[r] = count + ((sig[0] & 0x20) ? 1 : 0);
    }
    for (std::uint32_t r = 1; r <= md_.rows(MemberRef); ++r) {
        auto sig = md_.blob(md_.cell(MemberRef, r, 2), MemberRef, r);
        Reader in(sig, "a member signature");
        if (sig.empty()) fail(md_.where(MemberRef, r) + " has no signature");
        if (sig[0] == 0x06) {
            in.u8();
            // The empty context leaves both limits at ~0. The row does not say which method will
            // use it, so only the shape and the named types can be checked here.
            type(in, {}, 0);
        } else {
            methodSignature(in, {}, true);
        }
    }
    for (std::uint32_t r = 1; r <= md_.rows(StandAloneSig); ++r) {
        auto sig = md_.blob(md_.cell(StandAloneSig, r, 0), StandAloneSig, r);
        if (sig.empty()) fail(md_.where(StandAloneSig, r) + " has no signature");
        Reader in(sig, "a stand-alone signature");
        if (sig[0] == 0x07)
            locals(in, {});
        else
            methodSignature(in, {}, true);
    }
    for (std::uint32_t r = 1; r <= md_.rows(TypeSpec); ++r) {
        auto sig = md_.blob(md_.cell(TypeSpec, r, 0), TypeSpec, r);
        Reader in(sig, "a type signature");
        type(in, {}, 0);
    }
    for (std::uint32_t r = 1; r <= md_.rows(Property); ++r) {
        auto sig = md_.blob(md_.cell(Property, r, 2), Property, r);
        Reader in(sig, "a property signature");
        // Masking out 0x20 accepts 0x08 and 0x28 alike, a property without or with an instance.
        if ((in.u8() & 0xDF) != 0x08) fail(md_.where(Property, r) + " has no property signature");
        std::uint32_t count = in.compressed();
        customMods(in);
        type(in, {}, 0);
        for (std::uint32_t i = 0; i < count; ++i) param(in, {}, false);
    }
    for (std::uint32_t r = 1; r <= md_.rows(MethodSpec); ++r) {
        auto sig = md_.blob(md_.cell(MethodSpec, r, 1), MethodSpec, r);
        Reader in(sig, "a method instantiation");
        if (in.u8() != 0x0A) fail(md_.where(MethodSpec, r) + " has no method instantiation");
        std::uint32_t count = in.compressed();
        if (count == 0 || count > 0xFFFF) fail(md_.where(MethodSpec, r) + " has a bad number of type arguments");
        for (std::uint32_t i = 0; i < count; ++i) type(in, {}, 0);
    }
    for (std::uint32_t r = 1; r <= md_.rows(Constant); ++r) {
        std::uint32_t et = md_.cell(Constant, r, 0) & 0xFF;
        auto value = md_.blob(md_.cell(Constant, r, 2), Constant, r);
        // want stays 0 for an element type not listed. Strings and null references have rules of
        // their own and are tested first, so in the last branch a 0 means an unknown type. An
        // ET_I4 passes only with a 4-byte value.
        std::size_t want = et == ET_BOOLEAN || et == ET_I1 || et == ET_U1 ? 1
                           : et == ET_CHAR || et == ET_I2 || et == ET_U2 ? 2
                           : et == ET_I4 || et == ET_U4 || et == ET_R4   ? 4
                           : et == ET_I8 || et == ET_U8 || et == ET_R8   ? 8
                           : 0;
        if (et == ET_STRING) {
            if (value.size() % 2) fail(md_.where(Constant, r) + " holds a string of odd length");
        } else if (et == ET_CLASS) {
            if (value.size() != 4) fail(md_.where(Constant, r) + " holds a bad null constant");
        } else if (!want || value.size() != want) {
            fail(md_.where(Constant, r) + " holds a value that does not fit its type");
        }
    }
    for (std::uint32_t r = 1; r <= md_.rows(CustomAttribute); ++r) {
        auto value = md_.blob(md_.cell(CustomAttribute, r, 2), CustomAttribute, r);
        if (!value.empty() && (value.size() < 2 || value[0] != 1 || value[1] != 0))
            fail(md_.where(CustomAttribute, r) + " holds a damaged attribute value");
    }
}

std::uint32_t SignatureCheck::methodSignature(Reader& in, GenericContext cx, bool reference, int depth) {
    std::uint8_t conv = in.u8();
    std::uint8_t kind = conv & 0x0F;
    // The low four bits are the convention. A definition may have only 0 or 5, a reference
    // anything from 0 to 5, so 0x25 passes for both and 0x21 only for a reference.
    if ((conv & 0x80) || kind > 5 || (!reference && kind != 0 && kind != 5)) fail("a method signature has an unknown calling convention");
    if (conv & 0x10) {
        std::uint32_t generic = in.compressed();
        if (generic == 0 || generic > 0xFFFF) fail("a method signature has a bad number of generic parameters");
        // In a generic reference the method type parameters are those of the method referred to,
        // and the surrounding context does not know their number. cx is a copy, so lifting the
        // limit ends with this signature.
        if (reference) cx.methodParams = ~0u;
    }
    std::uint32_t count = in.compressed();
    // Each parameter takes at least one byte, so a count above the bytes left is refused before
    // the loop: 200 parameters cannot fit in 10 bytes.
    if (count > 0xFFFF || count > in.left()) fail("a method signature lists more parameters than it holds");
    param(in, cx, true, depth);
    bool sentinel = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The sentinel precedes a parameter and does not count as one, so it is consumed without
        // advancing i. It may appear once, and only with convention 5.
        if (in.left() && in.peek() == ET_SENTINEL) {
            if (sentinel || kind != 5) fail("a method signature has a misplaced sentinel");
            sentinel = true;
            in.u8();
        }
        param(in, cx, false, depth);
    }
    return count;
}

void SignatureCheck::customMods(Reader& in) {
    while (in.left() && (in.peek() == ET_CMOD_OPT || in.peek() == ET_CMOD_REQD)) {
        in.u8();
        typeToken(in);
    }
}

void SignatureCheck::param(Reader& in, const GenericContext& cx, bool isReturn, int depth) {
    customMods(in);
    std::uint8_t b = in.peek();
    if (b == ET_TYPEDBYREF) {
        in.u8();
        return;
    }
    if (b == ET_VOID && isReturn) {
        in.u8();
        return;
    }
    // Only one BYREF is taken here. A second one, or ET_VOID on a parameter, reaches type, which
    // has no case for it and fails.
    if (b == ET_BYREF) in.u8();
    type(in, cx, depth);
}

std::uint32_t SignatureCheck::locals(Reader& in, const GenericContext& cx) {
    // The leading byte is skipped without a test, so callers must have found 0x07 there.
    in.u8();
    std::uint32_t count = in.compressed();
    if (count == 0 || count > 0xFFFE || count > in.left()) fail("a local variable signature lists a bad number of locals");
    for (std::uint32_t i = 0; i < count; ++i) {
        for (;;) {
            std::uint8_t b = in.peek();
            if (b == ET_CMOD_OPT || b == ET_CMOD_REQD) {
                in.u8();
                typeToken(in);
            } else if (b == ET_PINNED) {
                in.u8();
            } else {
                break;
            }
        }
        std::uint8_t b = in.peek();
        if (b == ET_TYPEDBYREF) {
            in.u8();
            continue;
        }
        if (b == ET_BYREF) in.u8();
        type(in, cx, 0);
    }
    return count;
}

void SignatureCheck::typeToken(Reader& in) {
    std::uint32_t coded = in.compressed();
    std::uint32_t tag = coded & 3, row = coded >> 2;
    static const std::uint8_t tables[] = {TypeDef, TypeRef, TypeSpec};
    // The low two bits choose the table and the rest is the row: 9 gives tag 1 and row 2, a
    // TypeRef. Tag 3 is tested first because tables has no fourth entry.
    if (tag == 3 || row == 0 || row > md_.rows(tables[tag])) fail("a signature names a type that does not exist");
}

void SignatureCheck::type(Reader& in, const GenericContext& cx, int depth) {
    // Each nested type goes one deeper, function pointers included, which bounds the recursion. A
    // TypeSpec named by a token is only checked for existence, not opened, so the recursion stays
    // within one blob.
    if (depth > 64) fail("a signature nests types too deeply");
    std::uint8_t et = in.u8();
    switch (et) {
        case ET_BOOLEAN: case ET_CHAR: case ET_I1: case ET_U1: case ET_I2: case ET_U2: case ET_I4: case ET_U4:
        case ET_I8: case ET_U8: case ET_R4: case ET_R8: case ET_STRING: case ET_I: case ET_U: case ET_OBJECT:
            return;
        case ET_PTR:
            customMods(in);
            if (in.peek() == ET_VOID) {
                in.u8();
                return;
            }
            type(in, cx, depth + 1);
            return;
        case ET_VALUETYPE:
        case ET_CLASS: typeToken(in); return;
        case ET_VAR:
            // Parameters are numbered from 0: a limit of 2 allows 0 and 1, and a limit of 0 allows
            // none.
            if (in.compressed() >= cx.typeParams) fail("a signature names a type parameter that does not exist");
            return;
        case ET_MVAR:
            if (in.compressed() >= cx.methodParams) fail("a signature names a method type parameter that does not exist");
            return;
        case ET_ARRAY: {
            type(in, cx, depth + 1);
            std::uint32_t rank = in.compressed();
            if (rank == 0 || rank > 32) fail("a signature has an array of a bad rank");
            std::uint32_t sizes = in.compressed();
            if (sizes > rank) fail("a signature has an array with more sizes than dimensions");
            // Sizes and bounds are read only to move past them. Their counts may not exceed the
            // rank, which is at most 32, so both loops stay short.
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
            for (std::uint32_t i = 0; i < count; ++i) type(in, cx, depth + 1);
            return;
        }
        case ET_FNPTR: methodSignature(in, cx, true, depth + 1); return;
        case ET_SZARRAY:
            customMods(in);
            type(in, cx, depth + 1);
            return;
        default: fail("a signature holds an unknown element type");
    }
}

}  // namespace hm::image_check
