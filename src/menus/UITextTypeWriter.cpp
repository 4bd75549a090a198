#include "menus/UITextTypeWriter.h"

#include "audio/SoundManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

VX_REFLECT(UITextTypeWriter) {
    VX_FIELD(txt);
    VX_FIELD(story);
    VX_OP(PlayText);
}

namespace {

// Length in bytes of the UTF-8 sequence starting with `lead` and the number of
// 16-bit text units it stands for. A stray byte counts as one unit.
void sequenceAt(const std::string& s, std::size_t i, std::size_t& bytes, int& units) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC0)
        n = 2;
    if (i + n > s.size()) n = 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
    bytes = n;
    units = n == 4 ? 2 : 1;  // outside the basic plane: a surrogate pair
}

}  // namespace

void UITextTypeWriter::onEnable() {
    txt = gameObject().getComponent<vx::Text>();
    if (!txt) {
        vx::log::error("UITextTypeWriter on '" + gameObject().name() + "' has no Text on its object");
        return;
    }
    txt->text.clear();
    startRoutine("PlayText", PlayText());
}

vx::Routine UITextTypeWriter::PlayText() {
    if (SoundManager* s = SoundManager::instance.get()) s->TypingSoundFun();
    if (vx::Text* t = txt.get()) t->text.reserve(story.size());
    // Each unit is due 0.02 s after the one before, counted from the start, so
    // the pace does not depend on the frame rate: a long frame types several.
    const double start = vx::Time::time();
    double due = 0.0;
    std::size_t i = 0;
    while (i < story.size()) {
        std::size_t bytes = 1;
        int units = 1;
        sequenceAt(story, i, bytes, units);
        if (vx::Text* t = txt.get()) t->text.append(story, i, bytes);
        i += bytes;
        due += kStepSeconds * units;
        while (vx::Time::time() - start + 1e-6 < due) co_await vx::nextFrame();
    }
}
