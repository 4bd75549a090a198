#pragma once
// Strict reading of one JSON object of a content file: typed fields with
// ranges, and a refusal of every key the object does not know. Each problem
// becomes one message "PLACE: field 'NAME' ..." or "PLACE: unknown key 'NAME'",
// where PLACE names the file and the entry ("content/levels/mode1.json: level
// 4, character 2"). A bad value leaves the output as it was, so callers keep
// their defaults. Main thread or any thread; no shared state.

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

namespace vx::scenes {

class ContentReader {
public:
    using Json = nlohmann::json;

    ContentReader(const Json& object, std::string place, std::vector<std::string>& errors);

    bool has(const char* field) const;
    const std::string& place() const { return place_; }
    void error(const std::string& field, const std::string& what) const;

    // Reports each key of the object that is not in `known`. Returns true when all are known.
    bool onlyKeys(std::initializer_list<const char*> known) const;

    // Numbers within [min, max]; an integral `out` refuses fractions.
    void number(const char* field, int& out, bool required, double min, double max) const;
    void number(const char* field, float& out, bool required, double min, double max) const;
    void flag(const char* field, bool& out) const;
    void text(const char* field, std::string& out, bool required) const;
    // One of `choices`; anything else is an error that lists them.
    void choice(const char* field, std::string& out, std::initializer_list<const char*> choices,
                bool required) const;
    bool vec3(const char* field, glm::vec3& out, bool required) const;
    void optionalVec3(const char* field, std::optional<glm::vec3>& out) const;
    // A colour: [r, g, b] or [r, g, b, a], each 0..1 (alpha 1 when absent).
    void color(const char* field, glm::vec4& out, bool required) const;
    // A list of points, each [x, y, z]; bad points are reported and skipped.
    void points(const char* field, std::vector<glm::vec3>& out, bool required) const;
    // A list of texts; anything else in it is reported and skipped.
    void texts(const char* field, std::vector<std::string>& out, bool required) const;

    // The array or nested object `field`, or nullptr (with an error when it is
    // there but of another kind, or required and missing).
    const Json* array(const char* field, bool required) const;
    const Json* object(const char* field, bool required) const;

    static bool toVec3(const Json& v, glm::vec3& out);

private:
    template <class T>
    void readNumber(const char* field, T& out, bool required, double min, double max) const;

    const Json& object_;
    std::string place_;
    std::vector<std::string>& errors_;
};

// Reads a whole file under the content directory; false with one message
// "content/PATH: cannot be read" or "content/PATH: not valid JSON".
bool readContentJson(const std::string& relativePath, nlohmann::json& out, std::vector<std::string>& errors);

// A content file's text parsed by `parse(text, errors)`, remembered with its
// messages: a file read again with the same text (every level load reads its
// mode's files) is not parsed again; an edited file is. Main thread only.
template <class T, class Parse>
T parsedOnce(const std::string& relativePath, const std::string& text, std::vector<std::string>& errors,
             Parse parse) {
    struct Entry {
        std::string path, text;
        bool parsed = false;
        T value;
        std::vector<std::string> errors;
    };
    static std::vector<Entry> kept;  // one per file
    Entry* e = nullptr;
    for (Entry& k : kept)
        if (k.path == relativePath) e = &k;
    if (!e) {
        kept.emplace_back();
        e = &kept.back();
        e->path = relativePath;
    }
    if (!e->parsed || e->text != text) {
        e->errors.clear();
        e->value = parse(text, e->errors);
        e->text = text;
        e->parsed = true;
    }
    errors.insert(errors.end(), e->errors.begin(), e->errors.end());
    return e->value;
}

}  // namespace vx::scenes
