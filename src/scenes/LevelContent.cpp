#include "scenes/LevelContent.h"

#include <sstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "mission/LevelController.h"
#include "platform/engine/ContentFiles.h"

namespace vx::scenes {

namespace {

using Json = nlohmann::json;

// Reads the fields of one JSON object, reporting each problem with its place.
class Reader {
public:
    Reader(const Json& object, std::string place, std::vector<std::string>& errors)
        : object_(object), place_(std::move(place)), errors_(errors) {}

    bool has(const char* field) const { return object_.contains(field); }
    const std::string& place() const { return place_; }

    void error(const std::string& field, const std::string& what) const {
        errors_.push_back(place_ + ": field '" + field + "' " + what);
    }

    template <class T>
    void number(const char* field, T& out, bool required, double min, double max) const {
        if (!has(field)) {
            if (required) error(field, "is missing");
            return;
        }
        const Json& v = object_.at(field);
        if (!v.is_number()) return error(field, "is not a number");
        const double d = v.get<double>();
        if (std::is_integral_v<T> && !v.is_number_integer()) return error(field, "is not a whole number");
        if (d < min || d > max) {
            std::ostringstream s;
            s << "is " << d << ", outside " << min << ".." << max;
            return error(field, s.str());
        }
        out = static_cast<T>(d);
    }

    void flag(const char* field, bool& out) const {
        if (!has(field)) return;
        const Json& v = object_.at(field);
        if (!v.is_boolean()) return error(field, "is not true or false");
        out = v.get<bool>();
    }

    void text(const char* field, std::string& out, bool required) const {
        if (!has(field)) {
            if (required) error(field, "is missing");
            return;
        }
        const Json& v = object_.at(field);
        if (!v.is_string()) return error(field, "is not a text");
        out = v.get<std::string>();
    }

    static bool toVec3(const Json& v, glm::vec3& out) {
        if (!v.is_array() || v.size() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            if (!v[static_cast<std::size_t>(i)].is_number()) return false;
            out[i] = v[static_cast<std::size_t>(i)].get<float>();
        }
        return true;
    }

    bool vec3(const char* field, glm::vec3& out, bool required) const {
        if (!has(field)) {
            if (required) error(field, "is missing");
            return false;
        }
        if (!toVec3(object_.at(field), out)) {
            error(field, "is not a list of 3 numbers");
            return false;
        }
        return true;
    }

    void optionalVec3(const char* field, std::optional<glm::vec3>& out) const {
        glm::vec3 v;
        if (has(field) && vec3(field, v, false)) out = v;
    }

    // The array `field`, or nullptr (with an error when it is there but not an array).
    const Json* array(const char* field, bool required) const {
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

    // A nested object, or nullptr.
    const Json* object(const char* field, bool required) const {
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

private:
    const Json& object_;
    std::string place_;
    std::vector<std::string>& errors_;
};

// A bool field of LevelController, the pedestrian flags the animation table reads.
bool isAnimationFlag(const std::string& name) {
    const vx::FieldInfo* f = LevelController::staticType().field(name);
    return f && !f->isStatic && !f->isProperty() && f->type->kind == vx::Kind::Bool;
}

void readCharacter(const Json& j, const std::string& place, std::vector<std::string>& errors,
                   CharacterContent& c) {
    if (!j.is_object()) {
        errors.push_back(place + " is not an object");
        return;
    }
    Reader r(j, place, errors);
    std::string role;
    r.text("role", role, true);
    if (role == "enemy")
        c.enemy = true;
    else if (role == "civilian")
        c.enemy = false;
    else if (r.has("role"))
        r.error("role", "is '" + role + "', not enemy or civilian");
    r.vec3("position", c.position, true);
    r.number("yaw", c.yaw, false, -360.0, 360.0);
    r.number("hitPoints", c.hitPoints, false, 1.0, 100000.0);
    r.optionalVec3("walkTo", c.walkTo);
    r.optionalVec3("runTo", c.runTo);
    r.flag("fleeOnDeath", c.fleeOnDeath);
    r.number("attackDamage", c.attackDamage, false, 0.0, 1000.0);
    if (const Json* anim = r.array("animation", false))
        for (const Json& a : *anim) {
            if (!a.is_string())
                r.error("animation", "holds something that is not a flag name");
            else if (!isAnimationFlag(a.get<std::string>()))
                r.error("animation", "names '" + a.get<std::string>() + "', not a LevelController flag");
            else
                c.animation.push_back(a.get<std::string>());
        }
}

void readHelicopter(const Json& j, const std::string& place, std::vector<std::string>& errors,
                    HelicopterContent& h) {
    if (!j.is_object()) {
        errors.push_back(place + " is not an object");
        return;
    }
    Reader r(j, place, errors);
    r.vec3("position", h.position, true);
    r.number("hitPoints", h.hitPoints, false, 1.0, 100000.0);
    r.flag("noDamage", h.noDamage);
    if (const Json* path = r.array("path", false))
        for (const Json& p : *path) {
            glm::vec3 v;
            if (Reader::toVec3(p, v))
                h.path.push_back(v);
            else
                r.error("path", "holds a point that is not a list of 3 numbers");
        }
}

void readWaves(const Json& j, const std::string& place, std::vector<std::string>& errors, WavesContent& w) {
    Reader r(j, place, errors);
    r.number("timeBetweenwaves", w.timeBetweenwaves, false, 0.0, 600.0);
    if (const Json* points = r.array("spawnPoints", true)) {
        for (const Json& p : *points) {
            glm::vec3 v;
            if (Reader::toVec3(p, v))
                w.spawnPoints.push_back(v);
            else
                r.error("spawnPoints", "holds a point that is not a list of 3 numbers");
        }
        if (w.spawnPoints.size() < 3) r.error("spawnPoints", "needs at least 3 points");
    }
    if (const Json* list = r.array("list", true)) {
        if (list->empty()) r.error("list", "needs at least one wave");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string wplace = place + ", wave " + std::to_string(i + 1);
            if (!(*list)[i].is_object()) {
                errors.push_back(wplace + " is not an object");
                continue;
            }
            Reader wr((*list)[i], wplace, errors);
            WaveContent wave;
            wave.name = "Wave " + std::to_string(i + 1);
            wr.text("name", wave.name, false);
            wr.number("count", wave.count, true, 0.0, 200.0);
            wr.number("rate", wave.rate, true, 0.01, 100.0);
            wr.number("hitPoints", wave.hitPoints, false, 1.0, 100000.0);
            w.list.push_back(std::move(wave));
        }
    }
}

void readLevel(const Json& j, const std::string& place, std::vector<std::string>& errors, LevelContent& l) {
    Reader r(j, place, errors);
    r.number("killTarget", l.killTarget, true, 0.0, 1000.0);
    r.number("heliTarget", l.heliTarget, true, 0.0, 1000.0);
    r.number("reward", l.reward, true, 0.0, 1000000.0);
    r.number("clock", l.clock, true, 1.0, 3600.0);
    r.text("description", l.description, true);
    if (const Json* spawn = r.object("spawn", true)) {
        Reader s(*spawn, place + ", spawn", errors);
        s.vec3("position", l.spawnPosition, true);
        s.number("yaw", l.spawnYaw, false, -360.0, 360.0);
        l.viewPosition = l.spawnPosition + glm::vec3(0.f, 8.f, -12.f);
        l.viewYaw = l.spawnYaw;
    }
    if (const Json* view = r.object("view", false)) {
        Reader v(*view, place + ", view", errors);
        v.vec3("position", l.viewPosition, true);
        v.number("yaw", l.viewYaw, false, -360.0, 360.0);
        v.number("pitch", l.viewPitch, false, -90.0, 90.0);
    }
    if (const Json* list = r.array("characters", false))
        for (std::size_t i = 0; i < list->size(); ++i) {
            CharacterContent c;
            readCharacter((*list)[i], place + ", character " + std::to_string(i + 1), errors, c);
            l.characters.push_back(std::move(c));
        }
    if (const Json* list = r.array("helicopters", false))
        for (std::size_t i = 0; i < list->size(); ++i) {
            HelicopterContent h;
            readHelicopter((*list)[i], place + ", helicopter " + std::to_string(i + 1), errors, h);
            l.helicopters.push_back(std::move(h));
        }
    if (const Json* list = r.array("failZones", false))
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string zplace = place + ", fail zone " + std::to_string(i + 1);
            if (!(*list)[i].is_object()) {
                errors.push_back(zplace + " is not an object");
                continue;
            }
            Reader z((*list)[i], zplace, errors);
            FailZoneContent f;
            z.vec3("position", f.position, true);
            z.vec3("size", f.size, false);
            l.failZones.push_back(f);
        }
    if (const Json* waves = r.object("waves", false)) {
        WavesContent w;
        readWaves(*waves, place + ", waves", errors, w);
        l.waves = std::move(w);
    }
}

}  // namespace

ModeContent parseModeContent(std::string_view text, std::string_view fileLabel,
                             std::vector<std::string>& errors) {
    ModeContent out;
    out.levels.resize(kContentLevels);
    for (int i = 0; i < kContentLevels; ++i) out.levels[static_cast<std::size_t>(i)].level = i + 1;
    const std::string file(fileLabel);
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        errors.push_back(file + ": not valid JSON");
        return out;
    }
    if (!root.is_object() || !root.contains("levels") || !root["levels"].is_array()) {
        errors.push_back(file + ": field 'levels' is missing or not a list");
        return out;
    }
    std::vector<bool> seen(kContentLevels, false);
    const Json& levels = root["levels"];
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Json& j = levels[i];
        const std::string entry = file + ": entry " + std::to_string(i + 1);
        if (!j.is_object()) {
            errors.push_back(entry + " is not an object");
            continue;
        }
        if (!j.contains("level") || !j["level"].is_number_integer()) {
            errors.push_back(entry + ": field 'level' is missing or not a whole number");
            continue;
        }
        const int n = j["level"].get<int>();
        if (n < 1 || n > kContentLevels) {
            errors.push_back(entry + ": field 'level' is " + std::to_string(n) + ", outside 1..30");
            continue;
        }
        const std::string place = file + ": level " + std::to_string(n);
        if (seen[static_cast<std::size_t>(n - 1)]) {
            errors.push_back(place + " appears twice; the later entry is ignored");
            continue;
        }
        seen[static_cast<std::size_t>(n - 1)] = true;
        readLevel(j, place, errors, out.levels[static_cast<std::size_t>(n - 1)]);
    }
    for (int n = 1; n <= kContentLevels; ++n)
        if (!seen[static_cast<std::size_t>(n - 1)])
            errors.push_back(file + ": level " + std::to_string(n) + " is missing");
    return out;
}

ModeContent loadModeContent(std::string_view relativePath, std::vector<std::string>& errors) {
    const std::string label = "content/" + std::string(relativePath);
    std::string text, error;
    if (!content().read(relativePath, text, error)) {
        errors.push_back(error);
        std::vector<std::string> ignored;
        return parseModeContent("{\"levels\": []}", label, ignored);
    }
    return parseModeContent(text, label, errors);
}

}  // namespace vx::scenes
