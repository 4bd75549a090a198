/*
 * Formats numbers into a stack buffer and passes them to setText, which does nothing when the
 * label is null or already shows that text.
 */
#include "mission/MissionUi.h"

#include <charconv>

namespace mission {

void setText(const vx::Ref<vx::Text>& label, std::string_view value) {
    vx::Text* t = label.get();
    if (t && t->text != value) t->text.assign(value.data(), value.size());
}

void setNumber(const vx::Ref<vx::Text>& label, long long value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    setText(label, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void setPaddedNumber(const vx::Ref<vx::Text>& label, long long value) {
    char buf[24];
    char* p = buf;
    // 7 becomes "07" and 12 stays "12".
    if (value < 10) *p++ = '0';
    auto r = std::to_chars(p, buf + sizeof buf, value);
    setText(label, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

}  // namespace mission
