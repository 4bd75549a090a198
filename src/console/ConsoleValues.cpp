// get, set, expect, until: the commands that read, write and check paths.
#include <cmath>

#include "console/Compare.h"
#include "console/Console.h"
#include "platform/engine/Reflection.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace {

// The size test keeps front and back off an empty string, where they are undefined. {} counts as
// braced, with an empty path inside.
bool isBraced(const std::string& s) {
    return s.size() >= 2 && s.front() == '{' && s.back() == '}';
}

struct Check {
    std::string path;
    CompareOp op = CompareOp::Equal;
    // Points into the command's tokens, so a Check must not outlive the arguments it was parsed
    // from.
    const Token* value = nullptr;
    double tolerance = kDefaultTolerance;
};

// One evaluation of a check: holds, fails with what was read, or cannot be read.
enum class Outcome { Holds, Fails, Unreadable };

}  // namespace

// Plain text is the value itself, while {time.scale} stands for what time.scale reads at this
// moment. On failure just the reason is rewritten, so the transient flag survives for until to act
// on.
bool Console::valueOf(const Token& t, std::string& out, PathError& error) {
    if (!isBraced(t.text)) {
        out = t.text;
        return true;
    }
    Reading r;
    if (!paths_.read(std::string_view(t.text).substr(1, t.text.size() - 2), r, error)) {
        error.reason = "value " + t.text + ": " + error.reason;
        return false;
    }
    out = std::move(r.text);
    return true;
}

Reply Console::get(Args a) {
    std::string err;
    if (!checkArgs(a, 1, 1, "get PATH", err)) return errorReply(err);
    Reading r;
    PathError pe;
    if (!paths_.read(a[0].text, r, pe)) return errorReply(pe.reason);
    return valueReply(a[0].text + " = " + r.text);
}

// The target is resolved before the value is looked at, because the target's kind decides what
// braces around the value mean.
Reply Console::set(Args a) {
    std::string err;
    if (!checkArgs(a, 2, 2, "set PATH VALUE", err)) return errorReply(err);
    Node node;
    PathError pe;
    if (!paths_.resolve(a[0].text, node, pe)) return errorReply(pe.reason);
    std::string value;
    const bool refTarget = node.kind == Node::Kind::Value &&
                           (node.desc->kind == Kind::ObjectRef || node.desc->kind == Kind::ComponentRef);
    // Read as a value, {object.Door} would give the object's name, which is not a path. Writing a
    // reference needs the path, so here the braces simply come off.
    if (refTarget && isBraced(a[1].text)) {
        value = a[1].text.substr(1, a[1].text.size() - 2);  // a reference takes the path itself
    } else if (!valueOf(a[1], value, pe)) {
        return errorReply(pe.reason);
    }
    // Reading the value may have walked other paths; resolve again so the node is fresh.
    if (!paths_.resolve(a[0].text, node, pe)) return errorReply(pe.reason);
    if (!paths_.write(node, value, err)) return errorReply(a[0].text + ": " + err);
    return okReply();
}

// Shared argument checks of expect and until: PATH OP VALUE [EXTRA].
static bool parseCheck(std::span<const Token> a, const char* usage, Check& c, std::string& err) {
    if (!checkArgs(a, 3, 4, usage, err)) return false;
    c.path = a[0].text;
    if (!parseCompareOp(a[1].text, c.op)) {
        err = "unknown operator '" + a[1].text + "' (==, !=, <, <=, >, >=, ~=, contains, !contains)";
        return false;
    }
    c.value = &a[2];
    // A braced value is let through because its text is unknown until the path is read; expect and
    // until test it again after that.
    if (c.op == CompareOp::Near && !isBraced(a[2].text) && !isNumeric(a[2].text)) {
        err = "~= compares numbers or vectors, and '" + a[2].text + "' is neither";
        return false;
    }
    return true;
}

// Replies with an error when the check cannot be made, such as a path that does not read, and with
// Fail when both sides were read and the comparison came out false.
Reply Console::expect(Args a, int lineNo) {
    (void)lineNo;
    Check c;
    std::string err;
    if (!parseCheck(a, "expect PATH OP VALUE [TOLERANCE]", c, err)) return errorReply(err);
    if (a.size() == 4) {
        if (c.op != CompareOp::Near) return errorReply("a tolerance only goes with ~=");
        // The negated >= refuses NaN together with negatives, since a comparison with NaN is
        // false.
        if (!parseNumber(a[3].text, c.tolerance) || !(c.tolerance >= 0) || !std::isfinite(c.tolerance))
            return errorReply("'" + a[3].text + "' is not a tolerance (a number >= 0)");
    }
    Reading actual;
    PathError pe;
    if (!paths_.read(c.path, actual, pe)) return errorReply(pe.reason);
    std::string expected;
    if (!valueOf(*c.value, expected, pe)) return errorReply(pe.reason);
    if (c.op == CompareOp::Near && !isNumeric(expected))
        return errorReply("~= compares numbers or vectors, and " + c.value->text + " is '" + expected + "'");
    if (compareValues(actual, c.op, expected, c.tolerance)) return {Reply::Kind::Pass, {}};
    return {Reply::Kind::Fail,
            c.path + " = " + actual.text + ", expected " + std::string(compareOpText(c.op)) + " " + expected};
}

// Evaluates the check, runs one frame if it does not hold yet, and tries again until the frame
// budget is spent. Running out is a Fail, while bad arguments and lasting path errors reply with
// an error.
Reply Console::until(Args a, int lineNo) {
    (void)lineNo;
    Check c;
    std::string err;
    if (!parseCheck(a, "until PATH OP VALUE [SECONDS]", c, err)) return errorReply(err);
    double seconds = 30;
    if (a.size() == 4 && !parseNumber(a[3].text, seconds))
        return errorReply("'" + a[3].text + "' is not a number of seconds");
    long long budget = 0;
    if (!framesFor(seconds, budget, err)) return errorReply(err);

    // Paths that name something not there yet (a scene still loading) are
    // waited on like a false condition; malformed ones stop at once.
    std::string actualText, expected;
    // An evaluation also refreshes actualText and expected, so the failure reply shows the last
    // state seen. The right-hand value is read again too, so a braced path there is followed as it
    // changes.
    auto evaluate = [&](PathError& pe) {
        Reading actual;
        if (!paths_.read(c.path, actual, pe)) {
            actualText = "(" + pe.reason + ")";
            expected = c.value->text;
            return Outcome::Unreadable;
        }
        actualText = actual.text;
        if (!valueOf(*c.value, expected, pe)) {
            expected = c.value->text;
            return Outcome::Unreadable;
        }
        if (c.op == CompareOp::Near && !isNumeric(expected)) {
            // The false flag marks this as lasting, so the loop stops at once and does not wait
            // out the budget.
            pe = {"~= compares numbers or vectors, and " + c.value->text + " is '" + expected + "'", false};
            return Outcome::Unreadable;
        }
        return compareValues(actual, c.op, expected, c.tolerance) ? Outcome::Holds : Outcome::Fails;
    };
    // The check comes before the frame, so a condition that already holds passes without advancing
    // the game. With a budget of 2 it is evaluated at frames 0, 1 and 2, and the game advances
    // twice.
    for (long long frame = 0;; ++frame) {
        PathError pe;
        Outcome o = evaluate(pe);
        if (o == Outcome::Unreadable && !pe.transient) return errorReply(pe.reason);
        if (o == Outcome::Holds) return {Reply::Kind::Pass, {}};
        if (frame >= budget) break;
        runtime_.frame();
    }
    return {Reply::Kind::Fail,
            c.path + " = " + actualText + ", expected " + std::string(compareOpText(c.op)) + " " + expected};
}

}  // namespace vx::console
