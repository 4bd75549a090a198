/*
 * Reads a mode's level file into a ModeContent with one slot per level, gathering problems as
 * messages while it goes on with the rest. parseModeContent finds the slot for each entry and
 * passes it to readLevel, which fans out to the readers for characters, helicopters, waves and
 * rules. Each reader gets a place string that grows on the way down, so a message says which level
 * and item it is about. Rules can point into other levels' groups, so checkRuleGroups runs last,
 * over the finished content.
 */
#include "scenes/LevelContent.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "mission/LevelController.h"
#include "mission/LevelRules.h"
#include "platform/engine/ContentFiles.h"
#include "scenes/ContentReader.h"

namespace vx::scenes {

namespace {

using Json = nlohmann::json;

using Reader = ContentReader;

// A bool field of LevelController, the pedestrian flags the animation table reads.
bool isAnimationFlag(const std::string& name) {
    // Looks the name up among LevelController's reflected fields. Statics, properties and fields
    // that aren't bool don't count; a new reflected bool is accepted without a change here.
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
    r.onlyKeys({"role", "position", "yaw", "hitPoints", "walkTo", "runTo", "route", "routeSpeed",
                "fleeOnDeath", "attackDamage", "attackInterval", "onNavMesh", "outfit", "animation"});
    std::string role;
    r.text("role", role, true);
    // The has check limits the unknown-role message to entries that hold the key; a missing role
    // is left to the required read above.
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
    r.points("route", c.route, false);
    // An absent route is empty and passes; a single point is refused, as it gives no stretch to
    // follow.
    if (c.route.size() == 1) r.error("route", "needs at least 2 points");
    r.number("routeSpeed", c.routeSpeed, false, 0.1, 20.0);
    r.flag("fleeOnDeath", c.fleeOnDeath);
    r.number("attackDamage", c.attackDamage, false, 0.0, 1000.0);
    r.number("attackInterval", c.attackInterval, false, 0.1, 60.0);
    r.flag("onNavMesh", c.onNavMesh);
    r.number("outfit", c.outfit, false, 0, 1000);
    if (const Json* anim = r.array("animation", false))
        for (const Json& a : *anim) {
            // The type is tested first because get<std::string>() throws on other JSON types. Bad
            // entries are reported and dropped, the good ones kept.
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
    r.onlyKeys({"position", "hitPoints", "speed", "noDamage", "path"});
    r.vec3("position", h.position, true);
    r.number("hitPoints", h.hitPoints, false, 1.0, 100000.0);
    r.number("speed", h.speed, false, 0.1, 200.0);
    r.flag("noDamage", h.noDamage);
    r.points("path", h.path, false);
}

void readWaves(const Json& j, const std::string& place, std::vector<std::string>& errors, WavesContent& w) {
    Reader r(j, place, errors);
    r.onlyKeys({"timeBetweenwaves", "spawnPoints", "advanceTo", "attackDamage", "list"});
    r.number("timeBetweenwaves", w.timeBetweenwaves, false, 0.0, 600.0);
    // Presence is tested here so that a file without the key doesn't also get the message about
    // having fewer than 3 points.
    if (r.has("spawnPoints")) {
        r.points("spawnPoints", w.spawnPoints, true);
        if (w.spawnPoints.size() < 3) r.error("spawnPoints", "needs at least 3 points");
    } else {
        r.error("spawnPoints", "is missing");
    }
    r.optionalVec3("advanceTo", w.advanceTo);
    r.number("attackDamage", w.attackDamage, false, 0.0, 1000.0);
    if (const Json* list = r.array("list", true)) {
        if (list->empty()) r.error("list", "needs at least one wave");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string wplace = place + ", wave " + std::to_string(i + 1);
            if (!(*list)[i].is_object()) {
                errors.push_back(wplace + " is not an object");
                continue;
            }
            Reader wr((*list)[i], wplace, errors);
            wr.onlyKeys({"name", "count", "rate", "hitPoints"});
            WaveContent wave;
            // Set before the read so it stays when the file gives no name. The number is the list
            // position, not the count of waves kept: if entry 1 isn't an object, entry 2 is still
            // named "Wave 2" though it lands at w.list[0].
            wave.name = "Wave " + std::to_string(i + 1);
            wr.text("name", wave.name, false);
            wr.number("count", wave.count, true, 0.0, 200.0);
            wr.number("rate", wave.rate, true, 0.01, 100.0);
            wr.number("hitPoints", wave.hitPoints, false, 1.0, 100000.0);
            w.list.push_back(std::move(wave));
        }
    }
}

bool isActionName(const std::string& name) {
    for (const std::string& n : vxEnumNames(LevelActionKind{}))
        if (n == name) return true;
    return false;
}

void readRules(const Json& j, const std::string& place, std::vector<std::string>& errors,
               LevelRulesContent& r) {
    Reader rd(j, place, errors);
    rd.onlyKeys(
        {"finalShot", "fleeOnArrival", "returnFireOnHit", "stopPathOnHit", "agentSpeed", "heliArrival"});
    // Set even when the object is empty, which tells a level with a rules object from one without.
    r.present = true;
    if (const Json* shots = rd.object("finalShot", false)) {
        Reader sr(*shots, place + ", finalShot", errors);
        sr.onlyKeys({"AttackBody", "AttackHead", "NewAttackHead", "heli"});
        // Goes through the hits in this fixed order, so finalShot is filled in it whatever the
        // order in the file; a hit that has no entry adds nothing.
        for (const char* hit : {"AttackBody", "AttackHead", "NewAttackHead", "heli"}) {
            const Json* a = sr.object(hit, false);
            if (!a) continue;
            Reader ar(*a, place + ", finalShot " + hit, errors);
            ar.onlyKeys({"action", "group", "member"});
            LevelRulesContent::Action action;
            action.hit = hit;
            ar.text("action", action.action, true);
            if (ar.has("action") && !isActionName(action.action)) {
                ar.error("action", "is '" + action.action + "', not a level action");
                continue;
            }
            // These two actions need no group; the others must name one, and haltOne must also
            // name a member. Groups count from 0, so group 4 stands for level 5.
            const bool grouped = action.action != "noReturnFire" && action.action != "stillFirst";
            ar.number("group", action.group, grouped, 0, kContentLevels - 1);
            ar.number("member", action.member, action.action == "haltOne", 0, 1000);
            r.finalShot.push_back(action);
        }
    }
    rd.flag("fleeOnArrival", r.fleeOnArrival);
    rd.flag("returnFireOnHit", r.returnFireOnHit);
    rd.flag("stopPathOnHit", r.stopPathOnHit);
    rd.number("agentSpeed", r.agentSpeed, false, 0.1, 20.0);
    if (const Json* heli = rd.object("heliArrival", false)) {
        Reader hr(*heli, place + ", heliArrival", errors);
        hr.onlyKeys({"effect", "group", "searchDescendants"});
        // Read before group, because the effect decides whether group is required: with
        // "perMember" it is, with "damage" it may be left out.
        hr.choice("effect", r.heliArrival, {"none", "damage", "damageAndBigBlast", "perMember"}, true);
        hr.number("group", r.heliGroup, r.heliArrival == "perMember", 0, kContentLevels - 1);
        hr.flag("searchDescendants", r.heliSearchDescendants);
    }
}

// The rules name members of the levels' groups: each must be there.
void checkRuleGroups(const ModeContent& content, const std::string& file, std::vector<std::string>& errors) {
    // A group's size is its level's characters plus helicopters. The index isn't checked here; it
    // relies on the range readRules gives the reader.
    auto members = [&](int group) {
        const LevelContent& g = content.levels[static_cast<std::size_t>(group)];
        return static_cast<int>(g.characters.size() + g.helicopters.size());
    };
    for (const LevelContent& l : content.levels)
        for (const LevelRulesContent::Action& a : l.rules.finalShot) {
            // need is the zero-based member the action relies on, -1 for none. haltOne uses its
            // own member, pose the first of its group, stillFirst the first of group 0 whatever
            // group it carries.
            int need = -1;
            int group = a.group;
            if (a.action == "haltOne") need = a.member;
            if (a.action == "pose") need = 0;
            if (a.action == "stillFirst") need = 0, group = 0;
            // Strictly greater because need counts from 0: with 2 characters and 1 helicopter,
            // member 2 passes (3 > 2) and member 3 is reported.
            if (need < 0 || members(group) > need) continue;
            errors.push_back(file + ": level " + std::to_string(l.level) + ", rules, finalShot " + a.hit +
                             ": '" + a.action + "' names member " + std::to_string(need) + " of group " +
                             std::to_string(group) + ", which holds " + std::to_string(members(group)) +
                             " (level " + std::to_string(group + 1) + "'s characters and helicopters)");
        }
}

// Fills the slot that parseModeContent picked. The "level" key is accepted but not read, since the
// caller has already used it to find the slot, where l.level is set.
void readLevel(const Json& j, const std::string& place, std::vector<std::string>& errors, LevelContent& l) {
    Reader r(j, place, errors);
    r.onlyKeys({"level", "place", "killTarget", "heliTarget", "reward", "clock", "description", "spawn",
                "view", "characters", "helicopters", "failZones", "waves", "rules"});
    r.text("place", l.place, true);
    r.number("killTarget", l.killTarget, true, 0.0, 1000.0);
    r.number("heliTarget", l.heliTarget, true, 0.0, 1000.0);
    r.number("reward", l.reward, true, 0.0, 1000000.0);
    r.number("clock", l.clock, true, 1.0, 3600.0);
    r.text("description", l.description, true);
    if (const Json* spawn = r.object("spawn", false)) {
        Reader s(*spawn, place + ", spawn", errors);
        s.onlyKeys({"position", "yaw"});
        s.optionalVec3("position", l.spawnPosition);
        if (!s.has("position")) s.error("position", "is missing");
        s.number("yaw", l.spawnYaw, false, -360.0, 360.0);
    }
    if (const Json* view = r.object("view", false)) {
        Reader v(*view, place + ", view", errors);
        v.onlyKeys({"position", "yaw", "pitch"});
        v.optionalVec3("position", l.viewPosition);
        if (!v.has("position")) v.error("position", "is missing");
        v.number("yaw", l.viewYaw, false, -360.0, 360.0);
        v.number("pitch", l.viewPitch, false, -90.0, 90.0);
    }
    // A character that isn't an object is still added, with default values, so list positions, and
    // with them the member numbers used by rules, stay as in the file. Helicopters are handled the
    // same way.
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
            // Unlike a character, a fail zone that isn't an object is skipped; the label still
            // counts it, so later messages keep the file's numbering.
            if (!(*list)[i].is_object()) {
                errors.push_back(zplace + " is not an object");
                continue;
            }
            Reader z((*list)[i], zplace, errors);
            z.onlyKeys({"position", "size"});
            FailZoneContent f;
            z.vec3("position", f.position, true);
            z.vec3("size", f.size, false);
            l.failZones.push_back(f);
        }
    if (const Json* waves = r.object("waves", false)) {
        // Built aside and moved in, so l.waves is assigned only for a level that has a waves
        // object.
        WavesContent w;
        readWaves(*waves, place + ", waves", errors, w);
        l.waves = std::move(w);
    }
    if (const Json* rules = r.object("rules", false)) readRules(*rules, place + ", rules", errors, l.rules);
}

}  // namespace

ModeContent parseModeContent(std::string_view text, std::string_view fileLabel,
                             std::vector<std::string>& errors) {
    ModeContent out;
    // The slots and their numbers exist before any parsing, so the early returns below still give
    // one LevelContent per level, and levels[n - 1] is level n whatever the file's order.
    out.levels.resize(kContentLevels);
    for (int i = 0; i < kContentLevels; ++i) out.levels[static_cast<std::size_t>(i)].level = i + 1;
    const std::string file(fileLabel);
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        errors.push_back(file + ": not valid JSON");
        return out;
    }
    // Stops here, so a file without a usable list gets this one message rather than a "missing"
    // one for every level.
    if (!root.is_object() || !root.contains("levels") || !root["levels"].is_array()) {
        errors.push_back(file + ": field 'levels' is missing or not a list");
        return out;
    }
    Reader(root, file, errors).onlyKeys({"mode", "levels"});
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
        // The first entry wins. Its slot is marked before readLevel runs, so a level with faulty
        // fields counts as present and a second entry can't overwrite it.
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
    checkRuleGroups(out, file, errors);
    return out;
}

ModeContent loadModeContent(std::string_view relativePath, std::vector<std::string>& errors) {
    const std::string label = "content/" + std::string(relativePath);
    std::string text, error;
    if (!content().read(relativePath, text, error)) {
        // The caller gets the read error alone: parsing an empty list yields the numbered default
        // levels, and its complaint about each missing level goes to a throwaway list.
        errors.push_back(error);
        std::vector<std::string> ignored;
        return parseModeContent("{\"levels\": []}", label, ignored);
    }
    // The callback holds label by reference, so it must not be kept or run after this function
    // returns.
    return parsedOnce<ModeContent>(std::string(relativePath), text, errors,
                                   [&label](const std::string& t, std::vector<std::string>& errs) {
                                       return parseModeContent(t, label, errs);
                                   });
}

}  // namespace vx::scenes
