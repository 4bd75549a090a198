/*
 * Composes the two readout strings and writes each to its label only when the text differs. Both
 * go through the same scratch_ buffer, so each join must be followed by its put before the next
 * join overwrites it.
 */
#include "scenes/ScopeReadout.h"

#include "platform/engine/GameObject.h"

VX_REFLECT(ScopeReadout) {
    VX_FIELD(kills);
    VX_FIELD(total);
    VX_FIELD(minutes);
    VX_FIELD(seconds);
    VX_FIELD(targetsText);
    VX_FIELD(clockText);
}

namespace {

// A missing text reads as "-", so a count of 2 with no total shows "2/-". The fallback is static
// because the function returns a reference.
const std::string& textOf(const vx::Ref<vx::Text>& t) {
    static const std::string none = "-";
    const vx::Text* p = t.get();
    return p ? p->text : none;
}

void join(std::string& out, const std::string& a, char sep, const std::string& b) {
    out.clear();
    out.append(a).push_back(sep);
    out.append(b);
}

void put(const vx::Ref<vx::Text>& target, const std::string& value) {
    if (vx::Text* t = target.get(); t && t->text != value) t->text.assign(value);
}

}  // namespace

void ScopeReadout::refresh() {
    join(scratch_, textOf(kills), '/', textOf(total));
    put(targetsText, scratch_);
    join(scratch_, textOf(minutes), ':', textOf(seconds));
    put(clockText, scratch_);
}
