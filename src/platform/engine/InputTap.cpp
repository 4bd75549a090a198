/*
 * Holds one listener pointer and one nesting depth shared by both guard types; an event goes out
 * only at depth zero, and each guard raises the depth for its lifetime.
 */
#include "platform/engine/InputTap.h"

namespace vx {

namespace {
InputListener* g_listener = nullptr;
int g_depth = 0;
}  // namespace

void setInputListener(InputListener* listener) {
    g_listener = listener;
}

InputListener* inputListener() {
    return g_listener;
}

void reportInput(const InputEvent& e) {
    if (g_listener && g_depth == 0) g_listener->input(e);
}

InputSilence::InputSilence() {
    ++g_depth;
}

InputSilence::~InputSilence() {
    --g_depth;
}

ExternalInput::ExternalInput(const InputEvent& e) {
    // Reported before the depth rises, otherwise the input would silence itself.
    reportInput(e);
    ++g_depth;
}

ExternalInput::~ExternalInput() {
    --g_depth;
}

}  // namespace vx
