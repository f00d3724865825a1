// Splitting the text files of the update server and the package: into lines at line feeds and
// into fields at "|", nothing trimmed (a carriage return stays at the end of the last field).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hm {

// Pieces between the separators; "a|" gives "a" and "", "" gives one empty piece.
std::vector<std::string> splitAt(std::string_view text, char separator);
inline std::vector<std::string> splitLines(std::string_view text) { return splitAt(text, '\n'); }
inline std::vector<std::string> splitFields(std::string_view line) { return splitAt(line, '|'); }

}  // namespace hm
