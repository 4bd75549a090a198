/*
 * Turns the JSON of a places file into PlacesContent, gathering problems as messages instead of
 * stopping at the first bad field. loadPlaces reads the text and has it parsed by parsePlaces,
 * which hands the JSON root to fromJson; that reads the shared looks, then each place through
 * readPlace, and last checks the look names the pieces use. The read functions write into structs
 * that already hold defaults and append to one shared `errors` vector. A place with bad fields can
 * therefore still be in the result, so callers must judge a file by `errors`, not by whether
 * places came back.
 */
#include "scenes/PlaceContent.h"

#include <nlohmann/json.hpp>

#include "platform/engine/ContentFiles.h"
#include "platform/engine/Render.h"
#include "scenes/ContentReader.h"

namespace vx::scenes {

namespace {

using Json = nlohmann::json;

// Serves both a piece and the ground. The ground takes fewer keys and no shape, so it keeps the
// struct's default "box".
void readPiece(const Json& j, const std::string& place, std::vector<std::string>& errors, PieceContent& p,
               bool ground) {
    if (!j.is_object()) {
        errors.push_back(place + " is not an object");
        return;
    }
    ContentReader r(j, place, errors);
    if (ground)
        r.onlyKeys({"kind", "center", "size", "color"});
    else
        r.onlyKeys(
            {"kind", "shape", "center", "size", "yaw", "color", "variant", "solid", "walkableTop", "look"});
    r.text("kind", p.kind, true);
    if (!ground) r.choice("shape", p.shape, {"building", "box", "cylinder", "water"}, true);
    r.vec3("center", p.center, true);
    // The sizes are judged only when vec3 returns true, so this message is about values in the
    // file, not the default. Zero counts as bad: [4, 0, 2] fails on its height, so even a flat
    // piece needs some thickness.
    if (r.vec3("size", p.size, true) && (p.size.x <= 0.f || p.size.y <= 0.f || p.size.z <= 0.f))
        r.error("size", "needs three sizes above 0");
    r.number("yaw", p.yaw, false, -360.0, 360.0);
    r.color("color", p.color, false);
    r.number("variant", p.variant, false, 0, 1000);
    r.flag("solid", p.solid);
    r.flag("walkableTop", p.walkableTop);
    if (!ground) r.text("look", p.look, false);
    // Must follow the read of "solid": water is never solid, even where the file says true, and
    // `solid` starts out true when the key is absent.
    if (p.shape == "water") p.solid = false;
}

void readEnvironment(const Json& j, const std::string& place, std::vector<std::string>& errors,
                     EnvironmentContent& e) {
    ContentReader r(j, place, errors);
    r.onlyKeys({"timeOfDay", "sky", "horizon", "fog", "fogStart", "fogEnd", "sunPitch", "sunYaw", "sunColor",
                "sunIntensity", "ambient"});
    r.choice("timeOfDay", e.timeOfDay, {"dawn", "morning", "noon", "afternoon", "dusk", "overcast"}, true);
    r.color("sky", e.sky, true);
    r.color("horizon", e.horizon, true);
    r.color("fog", e.fog, true);
    r.number("fogStart", e.fogStart, true, 0.0, 10000.0);
    r.number("fogEnd", e.fogEnd, true, 1.0, 10000.0);
    // Equal distances are refused too: 150 and 150 is an error, 150 and 151 passes.
    if (e.fogEnd <= e.fogStart) r.error("fogEnd", "is not beyond fogStart");
    r.number("sunPitch", e.sunPitch, true, 1.0, 90.0);
    r.number("sunYaw", e.sunYaw, true, -360.0, 360.0);
    r.color("sunColor", e.sunColor, true);
    r.number("sunIntensity", e.sunIntensity, true, 0.0, 4.0);
    r.color("ambient", e.ambient, false);
}

// Appends to `out` without clearing it. It serves a place's own looks and the file's alike;
// `label` tells them apart in messages.
void readLooks(const Json& j, const std::string& label, std::vector<std::string>& errors,
               std::vector<std::pair<std::string, LookContent>>& out) {
    for (auto e = j.begin(); e != j.end(); ++e) {
        const std::string where = label + ", look '" + e.key() + "'";
        if (!e.value().is_object()) {
            errors.push_back(where + " is not an object");
            continue;
        }
        ContentReader r(e.value(), where, errors);
        r.onlyKeys({"mesh", "variant", "surface", "groundFloor", "roof", "tiling"});
        LookContent l;
        r.text("mesh", l.mesh, false);
        // An unknown mesh is reported and then cleared, which means "the shape's mesh", so the
        // rest of the look stays usable.
        if (!l.mesh.empty() && !MeshRef::isKnown(l.mesh)) {
            r.error("mesh", "names no mesh ('" + l.mesh + "')");
            l.mesh.clear();
        }
        r.number("variant", l.variant, false, 0, 1000);
        r.text("surface", l.surface, false);
        r.text("groundFloor", l.groundFloor, false);
        r.text("roof", l.roof, false);
        r.number("tiling", l.tiling, false, 0.0, 1000.0);
        out.emplace_back(e.key(), std::move(l));
    }
}

void readPlace(const Json& j, const std::string& label, std::vector<std::string>& errors, PlaceContent& p) {
    ContentReader r(j, label, errors);
    // "id" is allowed here although it is not read: fromJson has already taken it to build
    // `label`.
    r.onlyKeys({"id", "name", "kind", "environment", "sniper", "view", "ground", "pieces", "looks"});
    r.text("name", p.name, true);
    r.choice("kind", p.kind, {"countryside", "city"}, true);
    if (const Json* env = r.object("environment", true))
        readEnvironment(*env, label + ", environment", errors, p.environment);
    if (const Json* s = r.object("sniper", true)) {
        ContentReader sr(*s, label + ", sniper", errors);
        sr.onlyKeys({"position", "yaw", "perch"});
        sr.vec3("position", p.sniperPosition, true);
        sr.number("yaw", p.sniperYaw, false, -360.0, 360.0);
        sr.text("perch", p.perch, true);
        // The view defaults to 8 above the sniper and 12 back along z, without turning by the yaw:
        // a sniper at (10, 20, 5) gives (10, 28, -7). The "view" block must come later so that its
        // values replace these.
        p.viewPosition = p.sniperPosition + glm::vec3(0.f, 8.f, -12.f);
        p.viewYaw = p.sniperYaw;
    }
    if (const Json* v = r.object("view", false)) {
        ContentReader vr(*v, label + ", view", errors);
        vr.onlyKeys({"position", "yaw", "pitch"});
        vr.vec3("position", p.viewPosition, true);
        vr.number("yaw", p.viewYaw, false, -360.0, 360.0);
        vr.number("pitch", p.viewPitch, false, -90.0, 90.0);
    }
    if (const Json* g = r.object("ground", true)) readPiece(*g, label + ", ground", errors, p.ground, true);
    if (const Json* list = r.array("pieces", true))
        for (std::size_t i = 0; i < list->size(); ++i) {
            // A piece is added even when readPiece gave up on it. That keeps the index equal to
            // the position in the file, which fromJson needs to number pieces in its look
            // messages.
            PieceContent piece;
            readPiece((*list)[i], label + ", piece " + std::to_string(i + 1), errors, piece, false);
            p.pieces.push_back(std::move(piece));
        }
    if (const Json* looks = r.object("looks", false)) readLooks(*looks, label, errors, p.looks);
}

PlacesContent fromJson(const Json& root, const std::string& file, std::vector<std::string>& errors) {
    PlacesContent out;
    if (!root.is_object()) {
        errors.push_back(file + ": is not an object");
        return out;
    }
    ContentReader top(root, file, errors);
    top.onlyKeys({"places", "looks"});
    std::vector<std::pair<std::string, LookContent>> shared;
    // Read before the places, because each place gets a copy of these looks.
    if (const Json* looks = top.object("looks", false)) readLooks(*looks, file, errors, shared);
    const Json* list = top.array("places", true);
    if (!list) return out;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& j = (*list)[i];
        std::string label = file + ": place " + std::to_string(i + 1);
        if (!j.is_object()) {
            errors.push_back(label + " is not an object");
            continue;
        }
        PlaceContent p;
        // The id is read ahead of everything else so that later messages can name the place by id
        // instead of by number.
        ContentReader(j, label, errors).text("id", p.id, true);
        if (p.id.empty()) continue;
        // Only places already accepted are searched, so the first one with an id wins. The fields
        // of the duplicate are not read and give no messages.
        if (out.find(p.id)) {
            errors.push_back(label + ": id '" + p.id + "' is used twice; the later place is ignored");
            continue;
        }
        readPlace(j, file + ": place '" + p.id + "'", errors, p);
        // The file's looks go behind the place's own, and look() returns the first match, so a
        // place's "barn" hides the file's "barn". This has to happen before the check below, or a
        // piece naming a shared look would be reported.
        p.looks.insert(p.looks.end(), shared.begin(), shared.end());
        for (std::size_t k = 0; k < p.pieces.size(); ++k)
            if (!p.pieces[k].look.empty() && !p.look(p.pieces[k].look))
                errors.push_back(file + ": place '" + p.id + "', piece " + std::to_string(k + 1) +
                                 ": field 'look' names no look ('" + p.pieces[k].look + "')");
        out.places.push_back(std::move(p));
    }
    return out;
}

}  // namespace

// Returns a pointer into `looks`, good only while that vector is not changed.
const LookContent* PlaceContent::look(std::string_view kind) const {
    for (const auto& [k, l] : looks)
        if (k == kind) return &l;
    return nullptr;
}

// Returns a pointer into `places`, so adding a place can leave it dangling.
const PlaceContent* PlacesContent::find(std::string_view id) const {
    for (const PlaceContent& p : places)
        if (p.id == id) return &p;
    return nullptr;
}

PlacesContent parsePlaces(std::string_view text, std::string_view fileLabel,
                          std::vector<std::string>& errors) {
    const std::string file(fileLabel);
    // The last two arguments mean no callback and no exceptions: malformed text gives a discarded
    // value, tested next.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        errors.push_back(file + ": not valid JSON");
        return {};
    }
    return fromJson(root, file, errors);
}

PlacesContent loadPlaces(std::string_view relativePath, std::vector<std::string>& errors) {
    const std::string path(relativePath);
    std::string text, error;
    if (!content().read(path, text, error)) {
        errors.push_back(error);
        return {};
    }
    const std::string label = "content/" + path;
    // The lambda holds `label` by reference, so it must not be kept beyond this call.
    return parsedOnce<PlacesContent>(path, text, errors,
                                     [&label](const std::string& t, std::vector<std::string>& errs) {
                                         return parsePlaces(t, label, errs);
                                     });
}

}  // namespace vx::scenes
