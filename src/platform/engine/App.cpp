/*
 * Holds the one App of the process and records every URL or shared text before handing it to the
 * handler, if one is set.
 */
#include "platform/engine/App.h"

#include <cassert>

#include "platform/engine/Log.h"

namespace vx {

App& app() {
    static App a;
    return a;
}

PrefStore& prefs() {
    assert(app().prefs && "no preference store opened");
    return *app().prefs;
}

void App::openURL(const std::string& url) {
    openedUrls.push_back(url);
    if (onOpenURL) onOpenURL(url);
}

void App::shareText(const std::string& text) {
    sharedTexts.push_back(text);
    if (onShare) onShare(text);
}

}  // namespace vx
