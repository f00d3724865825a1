// The instructions of method code, by opcode: which operand follows each one and what it names
// (a branch target, an argument, a local variable, a token of some tables, a user string), or
// that the runtime does not know the opcode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace hm::image_check {

enum Operand : std::uint8_t {
    None, I8, U8, U16i, I32, I64, R4, R8, Br8, Br32, Switch, TokMethod, TokField, TokType, TokString, TokSig, TokAny,
    ArgS, LocS, Arg16, Loc16, Bad
};

Operand oneByteOperand(std::uint8_t op);
// The opcode after the 0xFE prefix.
Operand twoByteOperand(std::uint8_t op);

// The bytes an operand of that kind takes at the start of `rest`, a switch's table included (more
// than rest.size() when it would run past the code); 0 for none and for an unknown instruction.
std::size_t operandLength(Operand kind, std::span<const std::uint8_t> rest);

}  // namespace hm::image_check
