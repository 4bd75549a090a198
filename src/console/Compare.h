#pragma once
// The comparisons of `expect` and `until`. Numbers compare as numbers (5 equals
// 5.0; true and false stand for 1 and 0 against a number), vectors "(x, y, z)"
// element by element, everything else as text.

#include <string_view>
#include <vector>

#include "console/Paths.h"

namespace vx::console {

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Near, Contains, NotContains };

// False for text that is not an operator.
bool parseCompareOp(std::string_view text, CompareOp& out);
std::string_view compareOpText(CompareOp op);

inline constexpr double kDefaultTolerance = 0.001;

// Whether `actual OP expected` holds. ~= is within `tolerance` (numbers, or
// vectors of the same size); contains looks for an element of a list, or for
// a piece of text.
bool compareValues(const Reading& actual, CompareOp op, std::string_view expected, double tolerance);

// Whether text reads as a number or a vector, the operands ~= can take.
bool isNumeric(std::string_view text);
// A vector as values print: "(x, y[, z[, w]])".
bool parseVectorText(std::string_view s, std::vector<double>& out);

}  // namespace vx::console
