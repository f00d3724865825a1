/*
 * Walks a constructor's bytecode one instruction at a time, using the operand tables to step over
 * each operand. It gathers stored field tokens on the way and keeps the first few instructions
 * other than nop, from which it decides at the end whether the body is just a constructor call.
 */
#include "scripthost/constructor_code.h"

#include <algorithm>

#include "scripthost/image_check/instruction_set.h"

namespace hm {

namespace {
constexpr std::uint8_t kNop = 0x00, kLdarg0 = 0x02, kCall = 0x28, kRet = 0x2A, kStfld = 0x7D, kPrefix = 0xFE;
}

ConstructorCode readConstructorCode(std::span<const std::uint8_t> code) {
    using namespace image_check;
    ConstructorCode out;
    struct Step {
        std::uint8_t op;
        std::uint32_t token;
    };
    std::vector<Step> steps;  // the instructions other than nop, while there are at most four
    bool readToEnd = true;
    std::size_t at = 0;
    while (at < code.size()) {
        const bool twoByte = code[at] == kPrefix;
        if (twoByte && at + 1 >= code.size()) {
            readToEnd = false;
            break;
        }
        const std::uint8_t op = code[twoByte ? at + 1 : at];
        const Operand kind = twoByte ? twoByteOperand(op) : oneByteOperand(op);
        at += twoByte ? 2 : 1;
        const std::span<const std::uint8_t> rest = code.subspan(at);
        const std::size_t length = operandLength(kind, rest);
        if (kind == Bad || length > rest.size()) {
            readToEnd = false;
            break;
        }
        std::uint32_t token = 0;
        // Tokens are little-endian: 05 00 00 0A reads as 0x0A000005.
        if (length == 4)
            token = static_cast<std::uint32_t>(rest[0]) | static_cast<std::uint32_t>(rest[1]) << 8 |
                    static_cast<std::uint32_t>(rest[2]) << 16 | static_cast<std::uint32_t>(rest[3]) << 24;
        if (!twoByte && op == kStfld &&
            std::find(out.storedFields.begin(), out.storedFields.end(), token) == out.storedFields.end())
            out.storedFields.push_back(token);
        // Four steps are enough to tell that there are more than three. A two-byte instruction is
        // kept as its prefix, so a second byte of 0x02 cannot pass for ldarg.0.
        if ((twoByte || op != kNop) && steps.size() < 4) steps.push_back({twoByte ? kPrefix : op, token});
        at += length;
    }
    // 02 28 05 00 00 0A 2A gives three steps and the called token 0x0A000005.
    out.onlyCallAndReturn = readToEnd && steps.size() == 3 && steps[0].op == kLdarg0 && steps[1].op == kCall &&
                            steps[2].op == kRet;
    if (out.onlyCallAndReturn) out.calledToken = steps[1].token;
    return out;
}

}  // namespace hm
