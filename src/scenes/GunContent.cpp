/*
 * Turns the gun table's JSON into a GunTable, collecting problems as messages instead of stopping
 * at the first. Both entry points end in fromJson, which sizes the table to its six store guns
 * before reading, so callers get a full table even from an unreadable file. fromJson passes each
 * entry to readGun, which hands the look on to readLook. They append to one errors list and label
 * their messages with the place string passed down.
 */
#include "scenes/GunContent.h"

#include <nlohmann/json.hpp>

#include "scenes/ContentReader.h"

namespace vx::scenes {

namespace {

using Json = nlohmann::json;

void readLook(const Json& j, const std::string& place, std::vector<std::string>& errors, GunLookContent& l) {
    ContentReader r(j, place, errors);
    r.onlyKeys({"variant", "finish", "parts", "body", "stock", "metal"});
    r.number("variant", l.variant, true, 0, 31);
    r.choice("finish", l.finish, {"blued", "wood", "green", "tan", "black", "gold"}, true);
    std::vector<std::string> parts;
    r.texts("parts", parts, true);
    // A part outside gunPartNames is reported and left out, so l.parts holds known names only, in
    // file order; a repeated part is kept twice.
    for (const std::string& p : parts) {
        bool known = false;
        for (std::string_view n : gunPartNames()) known = known || n == p;
        if (known)
            l.parts.push_back(p);
        else
            r.error("parts", "names '" + p + "', not a gun part");
    }
    r.color("body", l.body, true);
    r.color("stock", l.stock, true);
    r.color("metal", l.metal, true);
}

// With sold false, as for the sidearm, price becomes an unknown key and icon turns optional. An
// entry that isn't an object leaves g at its defaults.
void readGun(const Json& j, const std::string& place, bool sold, std::vector<std::string>& errors,
             GunContent& g) {
    if (!j.is_object()) {
        errors.push_back(place + " is not an object");
        return;
    }
    ContentReader r(j, place, errors);
    if (sold)
        r.onlyKeys({"id", "name", "description", "price", "damage", "range", "fireRate", "magazine",
                    "reserve", "zoomFOV", "force", "look", "icon"});
    else
        r.onlyKeys({"id", "name", "description", "damage", "range", "fireRate", "magazine", "reserve",
                    "zoomFOV", "force", "look", "icon"});
    r.text("id", g.id, true);
    r.text("name", g.name, true);
    r.text("description", g.description, true);
    if (sold) r.number("price", g.price, true, 0, 100000000);
    r.number("damage", g.damage, true, 1, 100000);
    r.number("range", g.range, true, 1, 5000);
    r.number("fireRate", g.fireRate, true, 0.01, 60);
    r.number("magazine", g.magazine, true, 1, 200);
    r.number("reserve", g.reserve, true, 0, 2000);
    r.number("zoomFOV", g.zoomFOV, true, 1, 90);
    r.number("force", g.force, false, 0, 100000);
    if (const Json* look = r.object("look", true)) readLook(*look, place + ", look", errors, g.look);
    r.text("icon", g.icon, sold);
}

}  // namespace

const std::vector<std::string_view>& gunPartNames() {
    static const std::vector<std::string_view> names{"receiver", "barrel",    "stock",       "scope",
                                                     "magazine", "bipod",     "muzzleBrake", "cheekRest",
                                                     "grip",     "handguard", "suppressor"};
    return names;
}

namespace {

GunTable fromJson(const Json& root, const std::string& file, std::vector<std::string>& errors) {
    GunTable out;
    // Sized before any check, so the early return below also hands back six store guns.
    out.store.resize(kStoreGuns);
    if (!root.is_object()) {
        errors.push_back(file + ": is not an object");
        return out;
    }
    ContentReader top(root, file, errors);
    top.onlyKeys({"store", "sidearm"});
    if (const Json* store = top.array("store", true)) {
        if (store->size() != kStoreGuns)
            top.error("store",
                      "holds " + std::to_string(store->size()) + " guns, not " + std::to_string(kStoreGuns));
        // Stops at the shorter of the two sizes: with 4 guns in the file, entries 4 and 5 keep
        // their defaults; with 8, the last two are not read.
        for (std::size_t i = 0; i < store->size() && i < kStoreGuns; ++i)
            readGun((*store)[i], file + ": gun " + std::to_string(i), true, errors, out.store[i]);
    }
    if (const Json* side = top.object("sidearm", true))
        readGun(*side, file + ": sidearm", false, errors, out.sidearm);
    // Each pair is compared once. Empty ids are passed over, since guns left at their defaults all
    // have one.
    for (std::size_t i = 0; i < out.store.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (!out.store[i].id.empty() && out.store[i].id == out.store[k].id)
                errors.push_back(file + ": gun " + std::to_string(i) + ": id '" + out.store[i].id +
                                 "' is also gun " + std::to_string(k) + "'s");
    return out;
}

}  // namespace

GunTable parseGunTable(std::string_view text, std::string_view fileLabel, std::vector<std::string>& errors) {
    const std::string file(fileLabel);
    // The last argument turns off exceptions, so bad text comes back as a discarded value.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        errors.push_back(file + ": not valid JSON");
        // The empty object gives a default table; its missing-field messages go to a throwaway
        // list, so the caller sees just the parse error.
        std::vector<std::string> ignored;
        return fromJson(Json::object(), file, ignored);
    }
    return fromJson(root, file, errors);
}

GunTable loadGunTable(std::vector<std::string>& errors) {
    Json root;
    if (!readContentJson("guns.json", root, errors)) {
        std::vector<std::string> ignored;
        return fromJson(Json::object(), "content/guns.json", ignored);
    }
    return fromJson(root, "content/guns.json", errors);
}

}  // namespace vx::scenes
