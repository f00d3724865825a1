// What an instance constructor's code does, read from its bytes alone: whether it only calls a
// constructor and returns, and which fields it stores into (field initialisers are compiled into
// the constructor). The module's tables name what the tokens stand for.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace hm {

struct ConstructorCode {
    bool onlyCallAndReturn = false;           // ldarg.0; call <calledToken>; ret, nops aside
    std::uint32_t calledToken = 0;
    std::vector<std::uint32_t> storedFields;  // the tokens of its stfld, in order, each once
};

// Code that holds an unknown instruction or runs past its end is read up to there and counts as
// doing more than a call.
ConstructorCode readConstructorCode(std::span<const std::uint8_t> code);

}  // namespace hm
