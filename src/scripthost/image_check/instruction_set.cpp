/*
 * Maps an opcode to the kind of operand that follows it, then turns that kind into a byte count. A
 * caller stepping through method code picks the one-byte or two-byte lookup and hands the
 * resulting kind, with the bytes after the opcode, to operandLength. The functions keep no state,
 * and an opcode without an entry comes back as Bad.
 */
#include "scripthost/image_check/instruction_set.h"

namespace hm::image_check {

// Single opcodes are settled by the switch and runs of neighbours by range; whatever matches
// neither, such as 0x24, is Bad. The 0xFE prefix is Bad here too, so a caller must test for it
// first.
Operand oneByteOperand(std::uint8_t op) {
    if (op <= 0x0D) return None;
    if (op == 0x0E || op == 0x0F || op == 0x10) return ArgS;
    if (op >= 0x11 && op <= 0x13) return LocS;
    if (op >= 0x14 && op <= 0x1E) return None;
    switch (op) {
        case 0x1F: return I8;
        case 0x20: return I32;
        case 0x21: return I64;
        case 0x22: return R4;
        case 0x23: return R8;
        case 0x25: case 0x26: case 0x2A: return None;
        case 0x27: case 0x28: return TokMethod;
        case 0x29: return TokSig;
        case 0x45: return Switch;
        case 0x6F: case 0x73: return TokMethod;
        case 0x70: case 0x71: case 0x74: case 0x75: case 0x79: case 0x81: case 0x8C: case 0x8D: case 0x8F: case 0xA3:
        case 0xA4: case 0xA5: case 0xC2: case 0xC6: return TokType;
        case 0x72: return TokString;
        case 0x76: case 0x7A: case 0x8E: case 0xC3: case 0xDF: case 0xE0: return None;
        case 0xD0: return TokAny;
        case 0xDD: return Br32;
        case 0xDE: return Br8;
        default: break;
    }
    if (op >= 0x2B && op <= 0x37) return Br8;
    if (op >= 0x38 && op <= 0x44) return Br32;
    if (op >= 0x46 && op <= 0x6E) return None;
    if (op >= 0x7B && op <= 0x80) return TokField;
    if (op >= 0x82 && op <= 0x8B) return None;
    if (op >= 0x90 && op <= 0xA2) return None;
    if (op >= 0xB3 && op <= 0xBA) return None;
    if (op >= 0xD1 && op <= 0xDC) return None;
    return Bad;
}

Operand twoByteOperand(std::uint8_t op) {
    switch (op) {
        case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x0F: case 0x11: case 0x13: case 0x14:
        case 0x17: case 0x18: case 0x1A: case 0x1D: case 0x1E: return None;
        case 0x06: case 0x07: return TokMethod;
        case 0x09: case 0x0A: case 0x0B: return Arg16;
        case 0x0C: case 0x0D: case 0x0E: return Loc16;
        case 0x12: case 0x19: return U8;
        case 0x15: case 0x16: case 0x1C: return TokType;
        default: return Bad;
    }
}

// Bad gives 0 just as None does, so a caller has to reject Bad by its kind, not by the length.
std::size_t operandLength(Operand kind, std::span<const std::uint8_t> rest) {
    switch (kind) {
        case None: case Bad: return 0;
        case I8: case U8: case ArgS: case LocS: case Br8: return 1;
        case U16i: case Arg16: case Loc16: return 2;
        case I64: case R8: return 8;
        case Switch: {
            // Too short to hold the count: one more than what is left makes a comparison with
            // rest.size() fail.
            if (rest.size() < 4) return rest.size() + 1;
            // The count is a little-endian number of 4-byte targets, so 3 targets give 4 + 4 * 3 =
            // 16 bytes.
            const std::size_t n = static_cast<std::size_t>(rest[0]) | static_cast<std::size_t>(rest[1]) << 8 |
                                  static_cast<std::size_t>(rest[2]) << 16 | static_cast<std::size_t>(rest[3]) << 24;
            return 4 + 4 * n;
        }
        default: return 4;  // 32-bit constants and branch targets, tokens
    }
}

}  // namespace hm::image_check
