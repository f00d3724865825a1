/*
 * Builds a separate string, so a capital X within the inserted text is not replaced again.
 */
#include "launcher/prompt_text.h"

namespace hm {

std::string fillMessage(std::string message, std::string_view x) {
    std::string out;
    for (char c : message) {
        if (c == 'X')
            out.append(x);
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace hm
