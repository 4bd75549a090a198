/*
 * Loads the addresses of outside pages from JSON and hands them to the device. links() reads the
 * content once and parseLinks fills a Links through the kFields table; loadLinks feeds the same
 * parser from a plain file path. Problems gather in one error text, so a bad field does not stop
 * the ones after it from being read.
 */
#include "menus/Links.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/engine/ContentFiles.h"
#include "platform/engine/Log.h"

namespace {

struct FieldSpec {
    const char* key;
    std::string Links::*member;
};

// Pairs each JSON key with the member it fills; a page without a row here would stay empty with no
// error.
constexpr FieldSpec kFields[] = {
    {"storePage", &Links::storePage},         {"developerPage", &Links::developerPage},
    {"privacyPolicy", &Links::privacyPolicy}, {"carStunt", &Links::carStunt},
    {"shooting", &Links::shooting},           {"bikeStunt", &Links::bikeStunt},
    {"busSimulator", &Links::busSimulator},   {"parkingGame", &Links::parkingGame},
};

void addError(std::string& errors, const std::string& line) {
    if (!errors.empty()) errors += '\n';
    errors += line;
}

}  // namespace

bool loadLinks(const std::string& path, Links& out, std::string& errors) {
    out = Links{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        addError(errors, path + ": cannot open the links file");
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseLinks(text, path, out, errors);
}

bool parseLinks(std::string_view text, const std::string& path, Links& out, std::string& errors) {
    out = Links{};
    // The false argument turns parse exceptions off, so malformed text gives a discarded value
    // that the next check catches.
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        addError(errors, path + ": not a JSON object");
        return false;
    }
    for (const FieldSpec& f : kFields) {
        auto it = doc.find(f.key);
        if (it == doc.end()) {
            addError(errors, path + ": field \"" + f.key + "\" is missing");
        } else if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
            addError(errors, path + ": field \"" + f.key + "\" must be a non-empty text");
        } else {
            out.*f.member = it->get<std::string>();
        }
    }
    // Missing or unusable fields still give true; they show only in errors.
    return true;
}

const Links& links() {
    // A function-local static is initialised once, so a failed read is not retried and its errors
    // are logged a single time.
    static const Links loaded = [] {
        Links l;
        std::string errors, text;
        if (!vx::content().read("config/links.json", text, errors))
            addError(errors, "content/config/links.json: no links");
        else
            parseLinks(text, "content/config/links.json", l, errors);
        if (!errors.empty()) vx::log::error(errors);
        return l;
    }();
    return loaded;
}

void openLink(const std::string& url, std::string_view what) {
    if (url.empty()) {
        vx::log::error("No address is configured for the " + std::string(what) +
                       " (content/config/links.json)");
        return;
    }
    vx::app().openURL(url);
}
