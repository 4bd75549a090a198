/*
 * Decides whether a reading's text stands in a given relation to an expected text. Both are parsed
 * afresh for each comparison, and whether they read as numbers, vectors or neither picks the kind
 * of comparison. The equality and ordering operators go through order(), which returns a sign plus
 * a flag for pairs that have no order. ~= has its own path with a tolerance, and contains works on
 * list items or substrings. Nothing is kept between calls.
 */
#include "console/Compare.h"

#include <cmath>
#include <vector>

#include "platform/engine/Reflection.h"

namespace vx::console {

namespace {

struct Operand {
    bool isNumber = false;
    double number = 0;
    std::vector<double> vec;  // "(x, y[, z[, w]])"
};

Operand operand(std::string_view s) {
    Operand o;
    if (parseNumber(s, o.number))
        o.isNumber = true;
    else
        parseVectorText(s, o.vec);
    return o;
}

bool asBool(std::string_view s, double& out) {
    if (s == "true")
        out = 1;
    else if (s == "false")
        out = 0;
    else
        return false;
    return true;
}

// -1, 0, 1; `ordered` false when the two cannot be ordered (NaN).
int order(std::string_view a, std::string_view b, bool& ordered) {
    ordered = true;
    Operand x = operand(a), y = operand(b);
    double bx = 0, by = 0;
    // true and false turn into 1 and 0 only when the other side is a number, so true equals 1. Two
    // words such as true and false are compared as text further down.
    if (x.isNumber && !y.isNumber && asBool(b, by)) y = Operand{true, by, {}};
    if (y.isNumber && !x.isNumber && asBool(a, bx)) x = Operand{true, bx, {}};
    if (x.isNumber && y.isNumber) {
        if (std::isnan(x.number) || std::isnan(y.number)) {
            // With NaN on either side ==, <, <=, > and >= come out false and != true, because the
            // callers test this flag as well as the sign.
            ordered = false;
            return 1;
        }
        return x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
    }
    // (1,2) against (1,3) is unequal and fails <= too, while (1,2) <= (1,2) holds, because equal
    // vectors return 0 with the flag still set.
    if (!x.vec.empty() && x.vec.size() == y.vec.size()) {
        for (std::size_t i = 0; i < x.vec.size(); ++i)
            if (x.vec[i] != y.vec[i]) {
                ordered = false;  // vectors are equal or not, never less
                return 1;
            }
        return 0;
    }
    // Reached by plain words and by mixed kinds, such as a number against a word.
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool equal(std::string_view a, std::string_view b) {
    bool ordered = true;
    return order(a, b, ordered) == 0 && ordered;
}

bool near(std::string_view a, std::string_view b, double tol) {
    Operand x = operand(a), y = operand(b);
    if (x.isNumber && y.isNumber) return std::fabs(x.number - y.number) <= tol;
    if (x.vec.empty() || x.vec.size() != y.vec.size()) return false;
    // The tolerance applies to each element, not to the distance: with 0.5, (1,1) is near
    // (1.4,1.4). The negated <= also turns a NaN difference into a mismatch.
    for (std::size_t i = 0; i < x.vec.size(); ++i)
        if (!(std::fabs(x.vec[i] - y.vec[i]) <= tol)) return false;
    return true;
}

}  // namespace

bool parseCompareOp(std::string_view t, CompareOp& out) {
    static constexpr std::pair<std::string_view, CompareOp> kOps[] = {
        {"==", CompareOp::Equal},
        {"!=", CompareOp::NotEqual},
        {"<", CompareOp::Less},
        {"<=", CompareOp::LessEqual},
        {">", CompareOp::Greater},
        {">=", CompareOp::GreaterEqual},
        {"~=", CompareOp::Near},
        {"contains", CompareOp::Contains},
        {"!contains", CompareOp::NotContains},
    };
    // The whole token has to match, so < and <= cannot be confused whatever the order of the rows.
    for (auto& [text, op] : kOps)
        if (text == t) {
            out = op;
            return true;
        }
    return false;
}

std::string_view compareOpText(CompareOp op) {
    switch (op) {
        case CompareOp::Equal:
            return "==";
        case CompareOp::NotEqual:
            return "!=";
        case CompareOp::Less:
            return "<";
        case CompareOp::LessEqual:
            return "<=";
        case CompareOp::Greater:
            return ">";
        case CompareOp::GreaterEqual:
            return ">=";
        case CompareOp::Near:
            return "~=";
        case CompareOp::Contains:
            return "contains";
        case CompareOp::NotContains:
            return "!contains";
    }
    return "?";
}

bool isNumeric(std::string_view text) {
    Operand o = operand(text);
    return o.isNumber || !o.vec.empty();
}

bool compareValues(const Reading& actual, CompareOp op, std::string_view expected, double tolerance) {
    const std::string_view a = actual.text;
    bool ordered = true;
    switch (op) {
        case CompareOp::Equal:
            return equal(a, expected);
        case CompareOp::NotEqual:
            return !equal(a, expected);
        case CompareOp::Less: {
            int c = order(a, expected, ordered);
            return ordered && c < 0;
        }
        case CompareOp::LessEqual: {
            int c = order(a, expected, ordered);
            return ordered && c <= 0;
        }
        case CompareOp::Greater: {
            int c = order(a, expected, ordered);
            return ordered && c > 0;
        }
        case CompareOp::GreaterEqual: {
            int c = order(a, expected, ordered);
            return ordered && c >= 0;
        }
        case CompareOp::Near:
            return near(a, expected, tolerance);
        case CompareOp::Contains:
        case CompareOp::NotContains: {
            bool found = false;
            // Items are matched by equal(), so 5 finds an item 5.0. Other readings get a substring
            // search: 5 is found in 150. An empty list contains nothing, which makes !contains
            // true.
            if (actual.isList) {
                for (const std::string& item : actual.items)
                    if (equal(item, expected)) {
                        found = true;
                        break;
                    }
            } else {
                found = a.find(expected) != std::string_view::npos;
            }
            return op == CompareOp::Contains ? found : !found;
        }
    }
    return false;
}

bool parseVectorText(std::string_view s, std::vector<double>& out) {
    out.clear();
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
    s = s.substr(1, s.size() - 2);
    while (true) {
        // On the last element comma is npos and substr takes the rest. For (1,2.5) the passes see
        // 1,2.5 and then 2.5, leaving two elements.
        const std::size_t comma = s.find(',');
        double v = 0;
        if (!parseNumber(s.substr(0, comma), v)) return false;
        out.push_back(v);
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    // One element, as in (7), or more than four do not make a vector.
    return out.size() >= 2 && out.size() <= 4;
}

}  // namespace vx::console
