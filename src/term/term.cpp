// term.cpp: the terminal's rendering made plain text.
#include "term/term.h"

namespace term {
std::string Clean(std::string_view s) { return std::string(s); }
}  // namespace term
