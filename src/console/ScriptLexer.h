#pragma once
// Splits one console line into tokens: separated by spaces or tabs; a token
// that starts with a double quote runs to the closing quote and may hold
// spaces (\" and \\ escape; any other backslash is kept as it is); `#` at the
// start of a token begins a comment that runs to the end of the line.

#include <string>
#include <string_view>
#include <vector>

namespace vx::console {

struct Token {
    std::string text;
    bool quoted = false;
};

// False with `error` naming the fault (unterminated quote, text glued to a
// closing quote, a quote inside a bare token). A blank or comment line gives
// no tokens.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error);

}  // namespace vx::console
