/*
 * Checks JSON objects field by field and adds a message to the caller's list for each problem
 * instead of stopping, so one pass can report several. A reader first asks has(), then checks the
 * value's kind and range. Apart from lists, which grow entry by entry, an output is written only
 * once its value has passed. readContentJson supplies the parsed document that such readers work
 * on.
 */
#include "scenes/ContentReader.h"

#include <sstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/engine/ContentFiles.h"
#include "scenes/LevelContent.h"

namespace vx::scenes {

// Keeps references to the object and the error list, so both must outlive the reader. Only `place`
// is stored by value.
ContentReader::ContentReader(const Json& object, std::string place, std::vector<std::string>& errors)
    : object_(object), place_(std::move(place)), errors_(errors) {}

// A field set to null counts as present, so it is reported as the wrong kind, not as missing. The
// later at() calls rely on this test, since at() throws for an absent key.
bool ContentReader::has(const char* field) const {
    return object_.is_object() && object_.contains(field);
}

void ContentReader::error(const std::string& field, const std::string& what) const {
    errors_.push_back(place_ + ": field '" + field + "' " + what);
}

// A value that is not an object has no keys to check and passes here without a message. The loop
// goes on after an unknown key so that all of them are reported.
bool ContentReader::onlyKeys(std::initializer_list<const char*> known) const {
    if (!object_.is_object()) return true;
    bool clean = true;
    for (auto it = object_.begin(); it != object_.end(); ++it) {
        bool found = false;
        for (const char* k : known)
            if (it.key() == k) {
                found = true;
                break;
            }
        if (!found) {
            errors_.push_back(place_ + ": unknown key '" + it.key() + "'");
            clean = false;
        }
    }
    return clean;
}

// Can stay out of the header because both uses, int and float, are in this file.
template <class T>
void ContentReader::readNumber(const char* field, T& out, bool required, double min, double max) const {
    if (!has(field)) {
        if (required) error(field, "is missing");
        return;
    }
    const Json& v = object_.at(field);
    if (!v.is_number()) return error(field, "is not a number");
    const double d = v.get<double>();
    // The test is on how the number is written: for an int, 3 passes but 3.0 is refused, as the
    // parser stores it as a float.
    if (std::is_integral_v<T> && !v.is_number_integer()) return error(field, "is not a whole number");
    // Compared as a double before the cast, so a huge value is refused rather than squeezed into
    // T, provided min and max themselves fit. Both ends are allowed; 12 with 0..10 reports "is 12,
    // outside 0..10".
    if (d < min || d > max) {
        std::ostringstream s;
        s << "is " << d << ", outside " << min << ".." << max;
        return error(field, s.str());
    }
    out = static_cast<T>(d);
}

void ContentReader::number(const char* field, int& out, bool required, double min, double max) const {
    readNumber(field, out, required, min, max);
}

void ContentReader::number(const char* field, float& out, bool required, double min, double max) const {
    readNumber(field, out, required, min, max);
}

// An absent flag is never an error; the caller's default stands. Only true and false are accepted,
// not 0 or 1.
void ContentReader::flag(const char* field, bool& out) const {
    if (!has(field)) return;
    const Json& v = object_.at(field);
    if (!v.is_boolean()) return error(field, "is not true or false");
    out = v.get<bool>();
}

void ContentReader::text(const char* field, std::string& out, bool required) const {
    if (!has(field)) {
        if (required) error(field, "is missing");
        return;
    }
    const Json& v = object_.at(field);
    if (!v.is_string()) return error(field, "is not a text");
    out = v.get<std::string>();
}

void ContentReader::choice(const char* field, std::string& out, std::initializer_list<const char*> choices,
                           bool required) const {
    std::string v;
    // text() returns nothing, so a longer error list is the sign that it failed and has already
    // reported why. An absent optional field ends here too, without a message.
    const std::size_t before = errors_.size();
    text(field, v, required);
    if (errors_.size() != before || !has(field)) return;
    std::string list;
    for (const char* c : choices) {
        if (v == c) {
            out = v;
            return;
        }
        // Collected while searching, so the list is complete exactly when nothing matched and the
        // message needs it.
        list += (list.empty() ? "" : ", ") + std::string(c);
    }
    error(field, "is '" + v + "', not one of " + list);
}

bool ContentReader::toVec3(const Json& v, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    // Filled apart from `out`, so [1, 2, "x"] fails at the third entry without leaving the first
    // two behind.
    glm::vec3 r;
    for (int i = 0; i < 3; ++i) {
        if (!v[static_cast<std::size_t>(i)].is_number()) return false;
        r[i] = v[static_cast<std::size_t>(i)].get<float>();
    }
    out = r;
    return true;
}

bool ContentReader::vec3(const char* field, glm::vec3& out, bool required) const {
    if (!has(field)) {
        if (required) error(field, "is missing");
        // False also covers an absent optional field, so the result alone does not mean an error
        // was added.
        return false;
    }
    if (!toVec3(object_.at(field), out)) {
        error(field, "is not a list of 3 numbers");
        return false;
    }
    return true;
}

void ContentReader::optionalVec3(const char* field, std::optional<glm::vec3>& out) const {
    glm::vec3 v;
    // An empty optional stays empty both for an absent field and for a bad one; only the bad one
    // leaves a message.
    if (has(field) && vec3(field, v, false)) out = v;
}

void ContentReader::color(const char* field, glm::vec4& out, bool required) const {
    if (!has(field)) {
        if (required) error(field, "is missing");
        return;
    }
    const Json& v = object_.at(field);
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return error(field, "is not a colour [r, g, b]");
    // Starting from ones is what gives alpha 1 when only three components are listed.
    glm::vec4 c(1.f);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return error(field, "is not a colour [r, g, b]");
        const float x = v[i].get<float>();
        if (x < 0.f || x > 1.f) return error(field, "has a component outside 0..1");
        c[static_cast<int>(i)] = x;
    }
    out = c;
}

void ContentReader::points(const char* field, std::vector<glm::vec3>& out, bool required) const {
    const Json* list = array(field, required);
    if (!list) return;
    // `out` is added to, not cleared. A skipped point moves the later ones up: of three with a bad
    // second, the third lands at index 1.
    for (const Json& p : *list) {
        glm::vec3 v;
        if (toVec3(p, v))
            out.push_back(v);
        else
            error(field, "holds a point that is not a list of 3 numbers");
    }
}

void ContentReader::texts(const char* field, std::vector<std::string>& out, bool required) const {
    const Json* list = array(field, required);
    if (!list) return;
    for (const Json& t : *list) {
        if (t.is_string())
            out.push_back(t.get<std::string>());
        else
            error(field, "holds something that is not a text");
    }
}

// The pointer leads into the caller's JSON and is good only while that is alive and unchanged. An
// empty list still gives a pointer, not null.
const ContentReader::Json* ContentReader::array(const char* field, bool required) const {
    if (!has(field)) {
        if (required) error(field, "is missing");
        return nullptr;
    }
    const Json& v = object_.at(field);
    if (!v.is_array()) {
        error(field, "is not a list");
        return nullptr;
    }
    return &v;
}

const ContentReader::Json* ContentReader::object(const char* field, bool required) const {
    if (!has(field)) {
        if (required) error(field, "is missing");
        return nullptr;
    }
    const Json& v = object_.at(field);
    if (!v.is_object()) {
        error(field, "is not an object");
        return nullptr;
    }
    return &v;
}

bool readContentJson(const std::string& relativePath, nlohmann::json& out, std::vector<std::string>& errors) {
    const std::string label = "content/" + relativePath;
    std::string text, error;
    if (!content().read(relativePath, text, error)) {
        errors.push_back(error);
        return false;
    }
    // The last argument turns exceptions off, so bad text yields a discarded value, tested below.
    // By then `out` has been overwritten, even on failure.
    out = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (out.is_discarded()) {
        errors.push_back(label + ": not valid JSON");
        return false;
    }
    return true;
}

}  // namespace vx::scenes
