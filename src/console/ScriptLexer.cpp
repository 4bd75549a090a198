/*
 * Cuts one console line into tokens in a single left-to-right scan. Each pass of the outer loop
 * skips blanks, then reads either a quoted or a bare token and appends it to `out`. Each fault
 * returns false at once with `error` filled, so `out` may then hold the tokens read before it.
 */
#include "console/ScriptLexer.h"

namespace vx::console {

namespace {
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    out.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && isSpace(line[i])) ++i;
        // Checked only where a token would start, so `a#b` stays one token and `a #b` gives just
        // `a`.
        if (i >= n || line[i] == '#') break;
        Token tok;
        if (line[i] == '"') {
            const std::size_t open = i++;
            tok.quoted = true;
            bool closed = false;
            while (i < n) {
                char c = line[i];
                // A backslash that is the line's last character fails the bound check and is kept
                // as text.
                if (c == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    tok.text += line[i + 1];
                    i += 2;
                } else if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    tok.text += c;
                    ++i;
                }
            }
            if (!closed) {
                error =
                    "unterminated quote: the \" at column " + std::to_string(open + 1) + " is never closed";
                return false;
            }
            // `i` is the zero-based index just past the closing quote, which equals that quote's
            // column counted from 1: in `"a"b` it is 3.
            if (i < n && !isSpace(line[i])) {
                error = "text right after the closing quote at column " + std::to_string(i) +
                        " (put a space between tokens)";
                return false;
            }
        } else {
            const std::size_t start = i;
            while (i < n && !isSpace(line[i])) {
                if (line[i] == '"') {
                    error = "a quote inside the token '" + std::string(line.substr(start, i - start + 1)) +
                            "...' (quote the whole token)";
                    return false;
                }
                ++i;
            }
            tok.text = std::string(line.substr(start, i - start));
        }
        // Pushed even when the text is empty, so `""` yields an empty quoted token.
        out.push_back(std::move(tok));
    }
    return true;
}

}  // namespace vx::console
