/*
 * Walks the MethodDef rows in order and reads each body from its header, through its code, to its
 * exception tables, stopping at the first Fault. One pass over the code marks where instructions
 * start and gathers branch targets, which can be judged only once all marks are set; exception
 * clauses are tested against the same marks. Tokens in code must exist, and for calls, field
 * accesses and type operands they must also fit the method's generic context.
 * SignatureCheck::checkAll has to run before, since the argument counts come from it.
 */
#include "scripthost/image_check/method_body_check.h"

#include <algorithm>
#include <initializer_list>

#include "scripthost/image_check/image_reader.h"
#include "scripthost/image_check/instruction_set.h"

namespace hm::image_check {

namespace {

class BodyCheck {
public:
    BodyCheck(const ImageLayout& layout, const MetadataTables& md, const TypeStructure& s, SignatureCheck& sigs)
        : layout_(layout), md_(md), s_(s), sigs_(sigs) {}

    void run() {
        for (std::uint32_t m = 1; m <= md_.rows(MethodDef); ++m) {
            std::uint32_t rva = md_.cell(MethodDef, m, 0);
            std::uint16_t implFlags = static_cast<std::uint16_t>(md_.cell(MethodDef, m, 1));
            std::uint16_t flags = static_cast<std::uint16_t>(md_.cell(MethodDef, m, 2));
            // A method marked abstract (0x0400) or native import (0x2000), or with a bit of either
            // implFlags mask set, must have an RVA of zero, and any other method must have a body.
            // A mismatch either way is refused.
            const bool bodiless = (flags & 0x0400) || (flags & 0x2000) || (implFlags & 0x1000) || (implFlags & 0x0003);
            if (!rva) {
                if (!bodiless) fail(md_.where(MethodDef, m) + " has no body");
                continue;
            }
            if (bodiless) fail(md_.where(MethodDef, m) + " has a body it may not have");
            methodBody(m, rva);
        }
    }

private:
    void methodBody(std::uint32_t m, std::uint32_t rva) {
        const std::string owner = md_.where(MethodDef, m);
        auto rest = layout_.from(rva, "the body of " + owner);
        Reader r(rest, "a method body");
        // The low two bits of the first byte pick the header form. With 2, this byte is the whole
        // header and its upper six bits are the code size: 0x2A gives 10 bytes of code at offset
        // 1.
        std::uint8_t first = r.u8();
        std::uint32_t codeSize, localsToken = 0;
        bool moreSections = false;
        std::size_t codeAt;
        if ((first & 3) == 2) {
            codeSize = first >> 2;
            codeAt = 1;
        } else if ((first & 3) == 3) {
            // In the long form the first byte is part of a 16-bit word, so the reader goes back to
            // take it again. The word's top four bits give the header length in 4-byte units; 3
            // units are the 12 bytes used for codeAt.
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
        // Taking the smaller size keeps the unsigned subtraction from wrapping when fewer than
        // codeAt bytes are left. With 20 bytes left and a 12-byte header, at most 8 bytes of code
        // pass.
        if (codeSize == 0 || codeSize > rest.size() - std::min(rest.size(), codeAt)) fail(owner + " has code that runs past its section");
        std::uint32_t localCount = 0;
        if (localsToken) {
            std::uint32_t row = localsToken & 0xFFFFFF;
            if (localsToken >> 24 != StandAloneSig || row == 0 || row > md_.rows(StandAloneSig))
                fail(owner + " names local variables that do not exist");
            auto sig = md_.blob(md_.cell(StandAloneSig, row, 0), owner);
            if (sig.empty() || sig[0] != 0x07) fail(owner + " names local variables that are not a local signature");
            Reader in(sig, "a local variable signature");
            // checkAll read this row without limits on type parameters, because the row does not
            // say which method uses it. Reading it again with this method's context applies them
            // and gives the count that local operands are tested against.
            localCount = sigs_.locals(in, sigs_.contextOf(m));
        }
        auto code = rest.subspan(codeAt, codeSize);
        std::vector<std::uint8_t> starts(codeSize + 1, 0);
        std::vector<std::uint32_t> targets;
        instructions(owner, code, sigs_.arguments(m), localCount, starts, targets, sigs_.contextOf(m));
        // A try block or handler may end exactly where the code ends, so that offset counts as a
        // boundary too. This is why starts has one element more than the code.
        starts[codeSize] = 1;
        for (auto t : targets)
            if (t > codeSize || !starts[t]) fail(owner + " branches to the middle of an instruction or out of its code");
        if (!moreSections) return;
        // Sections begin at the next multiple of four, counted from the start of the body: a
        // 12-byte header and 5 bytes of code give (12 + 5 + 3) & ~3 = 20.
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
            // The size includes the four bytes of the section header, so one small clause gives 16
            // and two fat ones give 52. A size of 4 passes as a table without clauses.
            if (size < 4 || (size - 4) % clauseSize) fail(owner + " has an exception table of a bad size");
            for (std::size_t c = 0; c < (size - 4) / clauseSize; ++c) {
                std::uint32_t flags = fat ? r.u32() : r.u16();
                std::uint32_t tryAt = fat ? r.u32() : r.u16();
                std::uint32_t tryLength = fat ? r.u32() : r.u8();
                std::uint32_t handlerAt = fat ? r.u32() : r.u16();
                std::uint32_t handlerLength = fat ? r.u32() : r.u8();
                // What this holds depends on flags: a type token for 0, the offset of the filter
                // code for 1. For 2 and 4 it is read but not used.
                std::uint32_t extra = r.u32();
                // Comparing length with codeSize - from, instead of adding first, avoids 32-bit
                // overflow: with codeSize 20 and from 8, a length of 0xFFFFFFFF is compared with
                // 12 and refused. Only after that does from + length serve as an index.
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

    void instructions(const std::string& owner, std::span<const std::uint8_t> code, std::uint32_t args, std::uint32_t localCount,
                      std::vector<std::uint8_t>& starts, std::vector<std::uint32_t>& targets, const GenericContext& cx) {
        Reader r(code, "the code of a method");
        while (!r.done()) {
            starts[r.pos()] = 1;
            std::uint8_t op = r.u8();
            // 0xFE introduces an opcode looked up by its second byte. Only the 0xFE gets a mark,
            // so a branch to the second byte is refused.
            Operand kind = op == 0xFE ? twoByteOperand(r.u8()) : oneByteOperand(op);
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
                    // The displacement counts from the end of the operand. A short branch at
                    // offset 10 ends at 12, so -12 leads to 0. The 64-bit sum keeps its sign until
                    // the cast, where -1 becomes 0xFFFFFFFF.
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
                    // Refuses the count before memory is reserved for it; dividing left() avoids
                    // the overflow that n * 4 could have.
                    if (n > r.left() / 4) fail(owner + " has a switch that runs past its code");
                    std::vector<std::int32_t> offsets(n);
                    for (auto& o : offsets) o = static_cast<std::int32_t>(r.u32());
                    // Switch offsets count from the end of the whole table, so all are read before
                    // any target is worked out. A switch at offset 0 with two entries ends at 1 +
                    // 4 + 8 = 13, and an offset of 3 leads to 16.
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
        // A target with its top bit set, such as one before the start of the code, becomes one
        // more than the largest offset methodBody accepts, so it is refused there.
        for (auto& t : targets)
            if (static_cast<std::int32_t>(t) < 0) t = static_cast<std::uint32_t>(code.size() + 1);
    }

    std::uint32_t typeOperand(const std::string& owner, std::uint32_t tok) { return token(owner, tok, {TypeDef, TypeRef, TypeSpec}); }

    // The top byte of a token is the table and the low 24 bits are the row, counted from 1:
    // 0x02000005 is row 5 of table 2. Callers may use the returned row as an index without testing
    // it again.
    std::uint32_t token(const std::string& owner, std::uint32_t tok, std::initializer_list<std::uint8_t> allowed) {
        std::uint8_t table = static_cast<std::uint8_t>(tok >> 24);
        std::uint32_t row = tok & 0xFFFFFF;
        if (std::find(allowed.begin(), allowed.end(), table) == allowed.end() || row == 0 || row > md_.rows(table))
            fail(owner + " refers to metadata that does not exist");
        return tok;
    }

    // A type named by code: a generic definition cannot be used open, and the type parameters
    // a type signature names must be those of the method using it.
    void inContext(const std::string& owner, std::uint32_t tok, const GenericContext& cx) {
        std::uint32_t row = tok & 0xFFFFFF;
        switch (tok >> 24) {
            case TypeSpec: {
                auto sig = md_.blob(md_.cell(TypeSpec, row, 0), TypeSpec, row);
                Reader in(sig, "a type signature");
                sigs_.type(in, cx);
                break;
            }
            case TypeDef:
                if (s_.typeParams[row]) fail(owner + " uses the generic type " + md_.where(TypeDef, row) + " without type arguments");
                break;
            case TypeRef:
                // For a type defined elsewhere the module holds only a name, so the conventional
                // arity suffix, as in List`1, is what shows that it is generic.
                if (md_.string(md_.cell(TypeRef, row, 1)).find('`') != std::string_view::npos)
                    fail(owner + " uses the generic type " + md_.where(TypeRef, row) + " without type arguments");
                break;
        }
    }

    // A method or field called or used by code: of a type with its type arguments given, and a
    // generic method only through an instantiation. A member reference must be of the kind the
    // instruction names: a call of a field reference is no call the runtime can check.
    void member(const std::string& owner, std::uint32_t tok, const GenericContext& cx, bool field) {
        std::uint32_t row = tok & 0xFFFFFF;
        switch (tok >> 24) {
            case MethodDef:
                if (s_.methodParams[row]) fail(owner + " calls the generic " + md_.where(MethodDef, row) + " without type arguments");
                // Owner 0 means that no type lists the method. With a generic owner inContext
                // fails, so a method of a generic type has to be named through a MemberRef whose
                // parent gives the type arguments.
                if (s_.methodOwner[row]) inContext(owner, (TypeDef << 24) | s_.methodOwner[row], cx);
                break;
            case Field:
                if (s_.fieldOwner[row]) inContext(owner, (TypeDef << 24) | s_.fieldOwner[row], cx);
                break;
            case MemberRef: {
                auto sig = md_.blob(md_.cell(MemberRef, row, 2), MemberRef, row);
                // 0x06 marks a field signature, and comparing with field catches the mix-up in
                // both directions. 0x06 has no 0x10 bit, so the generic test below can only
                // concern methods.
                if (sig.empty() || (sig[0] == 0x06) != field)
                    fail(owner + " uses " + md_.where(MemberRef, row) + " as a " + (field ? "field" : "method") + ", which it is not");
                if (sig[0] & 0x10) fail(owner + " calls the generic " + md_.where(MemberRef, row) + " without type arguments");
                memberParent(owner, row, cx);
                break;
            }
            case MethodSpec: {
                auto sig = md_.blob(md_.cell(MethodSpec, row, 1), MethodSpec, row);
                Reader in(sig, "a method instantiation");
                // checkAll has already tested this byte and the count. The arguments are read a
                // second time to hold them to the caller's context.
                in.u8();
                std::uint32_t count = in.compressed();
                for (std::uint32_t i = 0; i < count; ++i) sigs_.type(in, cx);
                auto [table, method] = md_.decode(MethodDefOrRef, md_.cell(MethodSpec, row, 0));
                if (table == MethodDef) {
                    if (!s_.methodParams[method]) fail(md_.where(MethodSpec, row) + " instantiates a method that is not generic");
                    if (s_.methodOwner[method]) inContext(owner, (TypeDef << 24) | s_.methodOwner[method], cx);
                } else {
                    auto target = md_.blob(md_.cell(MemberRef, method, 2), MemberRef, method);
                    if (target.empty() || !(target[0] & 0x10)) fail(md_.where(MethodSpec, row) + " instantiates a method that is not generic");
                    memberParent(owner, method, cx);
                }
                break;
            }
        }
    }

    void memberParent(const std::string& owner, std::uint32_t memberRef, const GenericContext& cx) {
        auto [table, parent] = md_.decode(MemberRefParent, md_.cell(MemberRef, memberRef, 0));
        if (table == TypeDef || table == TypeRef || table == TypeSpec) inContext(owner, (static_cast<std::uint32_t>(table) << 24) | parent, cx);
    }

    void userString(const std::string& owner, std::uint32_t tok) {
        std::uint32_t index = tok & 0xFFFFFF;
        // 0x70 is not a metadata table, so token cannot check it: the low 24 bits are a byte
        // offset into the heap, not a row.
        if (tok >> 24 != 0x70 || !md_.userStrings().present || index == 0 || index >= md_.userStrings().bytes.size())
            fail(owner + " loads a string outside the user string heap");
        Reader r(md_.userStrings().bytes, "a user string");
        r.seek(index);
        std::uint32_t length = r.compressed();
        // The length covers two bytes per UTF-16 unit and one closing byte, so it must be odd:
        // "ab" is stored with length 5. A length of 0 is even and is refused.
        if (length > r.left() || length % 2 == 0) fail(owner + " loads a damaged user string");
    }

    const ImageLayout& layout_;
    const MetadataTables& md_;
    const TypeStructure& s_;
    SignatureCheck& sigs_;
};

}  // namespace

void checkMethodBodies(const ImageLayout& layout, const MetadataTables& md, const TypeStructure& s, SignatureCheck& sigs) {
    BodyCheck(layout, md, s, sigs).run();
}

}  // namespace hm::image_check
