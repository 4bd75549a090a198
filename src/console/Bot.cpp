/*
 * Plays a list of levels by sending text lines to a Console and reading the text replies. The
 * command-line entry point chooses the store, parses the level list and supplies a session whose
 * start call builds a new runtime and console. Bot walks the menus to a level, then a LevelPlayer
 * plays it, both sharing one Driver that holds the current console pointer. Starting the session
 * again destroys the previous console, so the Driver must be attached to the new one before its
 * next command. Failed reads come back as empty text, a fallback number or false, and callers
 * choose their next step from that.
 */
#include "console/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

#include <unistd.h>

#include <glm/geometric.hpp>
#include <glm/glm.hpp>

#include "console/CommandLine.h"
#include "console/Console.h"
#include "mission/MissionMode.h"
#include "platform/engine/PrefStore.h"
#include "scenes/GameRuntime.h"

namespace vx::console {

namespace {

// Everything the bot does is a console line, as a script or a piped driver
// would write it.
class Driver {
public:
    explicit Driver(Console* c) : console_(c) {}
    // Swaps the console under a Driver that others hold by reference; lineNo_ is kept, so line
    // numbers run on across a relaunch.
    void attach(Console* c) { console_ = c; }

    Reply line(const std::string& text) { return console_->execute(text, ++lineNo_); }
    bool ok(const std::string& text) { return line(text).kind != Reply::Kind::Error; }

    // The value of a path, or "" when it does not resolve.
    std::string value(const std::string& path) {
        // A value reply reads "path = value": "time.now = 12.5" gives "12.5". The split is at the
        // first " = ", so a value that contains the same characters stays whole.
        const Reply r = line("get " + path);
        if (r.kind != Reply::Kind::Value) return {};
        const std::size_t eq = r.line.find(" = ");
        return eq == std::string::npos ? std::string() : r.line.substr(eq + 3);
    }
    bool isTrue(const std::string& path) { return value(path) == "true"; }
    bool active(const std::string& object) { return isTrue("object." + object + ".active"); }
    // Parses the leading number and ignores what follows it. Text that does not start with a
    // number, such as "true", gives the fallback, as does a path that does not resolve.
    double number(const std::string& path, double fallback = 0.0) {
        const std::string v = value(path);
        char* end = nullptr;
        const double d = std::strtod(v.c_str(), &end);
        return v.empty() || end == v.c_str() ? fallback : d;
    }
    // Expects the form "(x, y, z)". On false, out may already hold some of the components, so
    // callers must drop it.
    bool vec(const std::string& path, glm::vec3& out) {
        const std::string v = value(path);
        return std::sscanf(v.c_str(), "(%f, %f, %f)", &out.x, &out.y, &out.z) == 3;
    }
    // Splits a value at '|' and drops empty items, so "A||B" gives A and B. A path that does not
    // resolve gives an empty list, which callers loop over zero times.
    std::vector<std::string> list(const std::string& path) {
        std::vector<std::string> items;
        std::string v = value(path), item;
        std::istringstream in(v);
        while (std::getline(in, item, '|'))
            if (!item.empty()) items.push_back(item);
        return items;
    }
    void frames(int n) { line("frames " + std::to_string(n)); }
    // Runs frames until the object is active; false after `seconds` of unscaled time.
    bool waitActive(const std::string& object, double seconds) {
        // Only a Pass reply counts: a timeout and a rejected line both give false, and the caller
        // cannot tell them apart.
        return line("until object." + object + ".active == true " + std::to_string(seconds)).kind ==
               Reply::Kind::Pass;
    }
    bool waitScene(const std::string& scene, double seconds) {
        return line("until scene.active == \"" + scene + "\" " + std::to_string(seconds)).kind ==
               Reply::Kind::Pass;
    }

private:
    Console* console_;
    int lineNo_ = 0;
};

std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Gives "" for a mode that is not in the table; parseBotLevels has already refused such modes on
// the command-line route.
std::string sceneOf(int mode) {
    const MissionMode* m = modeNumbered(mode);
    return m ? std::string(m->scene) : std::string();
}

// One candidate for the next shot. For a helicopter aimAt and root are the same object; for a
// character aimAt starts as the head and may become the root's "_Body" part.
struct Target {
    std::string aimAt;  // the part to aim at (a head or a body)
    std::string root;   // the character or helicopter
    glm::vec3 position{0.f};
    float distance = 0.f;
    float priority = 0.f;  // lower goes first
};

// Plays a single level and writes the outcome through report_. It keeps references to the driver
// and the report, so both must outlive it.
class LevelPlayer {
public:
    LevelPlayer(Driver& d, bool naive, BotReport& r) : d_(d), naive_(naive), report_(r) {}

    // Plays from the objective screen to an end panel.
    void play() {
        if (!d_.waitActive("ObjectiveStartBtn", 10)) return fail("the objective screen never offered START");
        d_.frames(1);
        d_.ok("press object.ObjectiveStartBtn");
        // The start time is also kept in the member so that fail() can work out the game time when
        // play() ends early.
        const double start = start_ = d_.number("time.now");
        // The level's own timer sets the deadline checked in the loop. If it cannot be read, 120
        // is used, and the bot gives up once 180 s have passed.
        const double clock = d_.number("LevelHandler.timer", 120);
        heli_ = d_.number("LevelHandler.HitHeliTarget") > 0;
        d_.ok("input zoom down");
        double nextShot = start + (naive_ ? 0.2 : 1.2);
        double bulletCamSince = -1;
        std::string cause;
        for (;;) {
            // Time moves at the top of the loop, so a branch that ends in continue still lets the
            // game advance before the next look. Moving this below the checks would make those
            // branches spin on a frozen game.
            d_.frames(kStep);
            const double now = d_.number("time.now");
            if (d_.active("LevelComplete")) break;
            if (d_.active("RateUsPanel")) {
                d_.ok("press object.RateLaterButton");
                continue;
            }
            if (d_.active("LevelFailed")) {
                if (cause.empty()) cause = failCause();
                break;
            }
            // Declining the revive does not end the loop: later passes go on looking until an end
            // panel is active.
            if (d_.active("TimeReviePanel")) {
                cause = "the clock ran out";
                d_.ok("press object.TimeGiveUpButton");
                continue;
            }
            if (d_.active("HealthRevivePanel")) {
                cause = "killed by return fire";
                d_.ok("press object.HealthGiveUpButton");
                continue;
            }
            if (d_.active("KillCityzenAnim")) cause = "a civilian was shot";
            if (d_.active("bulletLeftPanel")) cause = "out of ammunition";
            if (now - start > clock + 60) return fail("the level never ended");
            if (d_.isTrue("WeaponBehavior.lookat")) {
                // The final shot's bullet camera is flying.
                if (bulletCamSince < 0) bulletCamSince = now;
                // bulletCamSince is negative until the camera is first seen; the 25 s limit counts
                // from that look.
                if (now - bulletCamSince > 25) return fail("the final shot never arrived");
                continue;
            }
            if (!d_.active("Gameplaycanves")) continue;
            if (now < nextShot) continue;
            // With an empty magazine, reload is tapped only if spare rounds remain. The next look
            // at the weapon comes 0.3 s later either way, and the tap is repeated if the magazine
            // is still empty.
            if (d_.number("WeaponBehavior.bulletsLeft") <= 0) {
                if (d_.number("WeaponBehavior.ammo") > 0) d_.ok("input reload tap");
                nextShot = now + 0.3;
                continue;
            }
            Target t;
            // When nothing can be shot now, nextShot stays as it is, so the search is repeated on
            // the next pass.
            if (!choose(t)) continue;
            float distance = 0.f;
            if (!naive_) {
                // The view must still meet the part that choose() settled on. The ray also
                // supplies the distance to what the round should meet; the naive branch uses the
                // straight line from camera to target instead.
                const std::string hit = d_.value("ray.view.object");
                if (hit != t.aimAt) continue;
                distance = static_cast<float>(d_.number("ray.view.distance"));
            } else {
                distance = t.distance;
            }
            d_.ok("input fire tap");
            d_.frames(1);
            report_.shots += 1;
            report_.distances.push_back(distance);
            const double rate = d_.number("WeaponBehavior.fireRate", 1.0);
            // A decent player takes a moment to settle the scope, longer far out.
            const double settle = naive_ ? 0.1 : 0.8 + 0.4 * distance / 100.0;
            // The slower of weapon and shooter decides. At distance 150 with a fireRate of 1.0, a
            // careful bot settles for 0.8 + 0.6 = 1.4 s, which beats 1.05; a naive one waits 1.05
            // s, since its 0.1 is shorter.
            nextShot = now + std::max(rate + 0.05, settle);
        }
        d_.ok("input zoom up");
        report_.gameTime = d_.number("time.now") - start;
        // Both panels active at once counts as a loss.
        report_.won = d_.active("LevelComplete") && !d_.active("LevelFailed");
        if (!report_.won) {
            const std::string panel = failCause();
            report_.cause = panel.empty() ? cause : panel;
        }
    }

private:
    static constexpr int kStep = 6;  // frames between looks: ten a second

    void fail(const std::string& why) {
        report_.won = false;
        report_.cause = why;
        report_.gameTime = d_.number("time.now") - start_;
    }

    // The failed panel's own words, else what the bot saw.
    std::string failCause() {
        // The panel's text is passed over when it is empty, starts with '(' or the mission's
        // failReason reads NONE. The checks below then go from the most specific sign to the
        // least, ending in a catch-all, so the result is never empty.
        const std::string reason = d_.value("object.FailReasonText.Text.text");
        if (!reason.empty() && reason[0] != '(' && d_.value("mission.failReason") != "NONE") return reason;
        if (d_.active("KillCityzenAnim")) return "a civilian was shot";
        if (d_.number("WeaponBehavior.bulletsLeft") <= 0 && d_.number("WeaponBehavior.ammo") <= 0)
            return "out of ammunition";
        return "a hostile escaped";
    }

    // Aims at the best target it has a clear line to; false when there is none now.
    bool choose(Target& out) {
        // Gathers candidates, sorts them by priority and leaves the view turned to the one it
        // returns. The careful search turns the view while it tries, so even a false result can
        // leave the camera pointing somewhere new.
        glm::vec3 eye;
        if (!d_.vec("object.MainCamera.Transform.position", eye)) return false;
        std::vector<Target> targets;
        std::vector<glm::vec3> exits, civilians;
        // Positions of the objects found by this type serve as the exits that raise a nearby
        // hostile's priority.
        for (const std::string& z : d_.list("scene.find.type.ObjecTriggerFailed")) {
            glm::vec3 p;
            if (d_.vec("object." + z + ".Transform.position", p)) exits.push_back(p);
        }
        if (heli_) {
            for (const std::string& h : d_.list("scene.find.tag.heli")) {
                Target t;
                t.aimAt = t.root = h;
                if (!d_.vec("object." + h + ".Transform.position", t.position)) continue;
                t.distance = glm::distance(eye, t.position);
                t.priority = t.distance;
                targets.push_back(t);
            }
        } else {
            for (const std::string& head : d_.list("scene.find.tag.AttackHead")) {
                Target t;
                t.aimAt = head;
                // Cuts five characters: "Enemy3_Head" becomes "Enemy3". Names under this tag must
                // end that way, because the root is used to build the hit point path and the
                // "_Body" name.
                t.root = head.substr(0, head.size() - 5);  // "_Head"
                // Skips the dead. A hit point path that does not resolve reads as 0 and is skipped
                // too.
                if (d_.number("object." + t.root + ".DamageReceiver.hitPoints") <= 0) continue;
                if (!d_.vec("object." + head + ".Transform.position", t.position)) continue;
                t.distance = glm::distance(eye, t.position);
                t.priority = t.distance;
                // A runner near an exit goes first, the nearer to it the sooner.
                for (const glm::vec3& x : exits) {
                    // Measured on the ground plane, so a height difference between runner and exit
                    // does not count.
                    const float toExit =
                        glm::distance(glm::vec2(t.position.x, t.position.z), glm::vec2(x.x, x.z));
                    // Subtracting 1000 puts runners ahead of the rest, whose priority is a plain
                    // distance of zero or more. One 20 from an exit gets -980 and goes before one
                    // at 50 with -950. With several exits the nearest wins.
                    if (toExit < 55.f) t.priority = std::min(t.priority, toExit - 1000.f);
                }
                targets.push_back(t);
            }
        }
        if (targets.empty()) return false;
        std::sort(targets.begin(), targets.end(),
                  [](const Target& a, const Target& b) { return a.priority < b.priority; });
        // No line-of-sight or civilian test is made here. The front of the list follows the same
        // priorities, so a hostile close to an exit comes before a nearer one elsewhere.
        if (naive_) {
            // Centre mass of the nearest, no questions asked.
            out = targets.front();
            if (!heli_) out.aimAt = out.root + "_Body";
            return d_.ok("aim object." + out.aimAt);
        }
        for (const std::string& c : d_.list("scene.find.tag.Flesh")) {
            // The tag also covers other names, so the "Civilian" prefix decides. The stored point
            // is raised 0.9 above the object's position, and the clearance test measures from
            // there.
            if (c.rfind("Civilian", 0) != 0) continue;
            glm::vec3 p;
            if (d_.vec("object." + c + ".Transform.position", p))
                civilians.push_back(p + glm::vec3(0.f, 0.9f, 0.f));
        }
        // Tries a target's aim points in order before moving to the next target, so the body of a
        // runner is preferred to the head of a less urgent hostile.
        for (const Target& t : targets) {
            struct Aim {
                std::string part;
                glm::vec3 offset;
            };
            std::vector<Aim> aims;
            if (heli_) {
                aims = {{t.root, glm::vec3(0.f)}};
            } else {
                aims = {{t.aimAt, glm::vec3(0.f)},
                        {t.root + "_Body", glm::vec3(0.f, 0.35f, 0.f)},
                        {t.root + "_Body", glm::vec3(0.f)}};
            }
            for (const Aim& a : aims) {
                glm::vec3 p;
                if (!d_.vec("object." + a.part + ".Transform.position", p)) continue;
                p += a.offset;
                // Tested before the aim command, so the view is not turned towards a point that
                // would be refused anyway.
                if (!clearOfCivilians(eye, p, civilians)) continue;
                char offset[96];
                std::snprintf(offset, sizeof offset, " %.3f %.3f %.3f", a.offset.x, a.offset.y, a.offset.z);
                if (!d_.ok("aim object." + a.part + offset)) continue;
                // After turning, the first thing on the line of view must be the very part aimed
                // at. Cover or another character in between gives a different name, and the next
                // aim point is tried.
                if (d_.value("ray.view.object") != a.part) continue;
                out = t;
                out.aimAt = a.part;
                return true;
            }
        }
        return false;
    }

    // No civilian stands within a body's width of the line of fire, nor just beyond the target.
    static bool clearOfCivilians(const glm::vec3& eye, const glm::vec3& aim,
                                 const std::vector<glm::vec3>& civilians) {
        // Projects each civilian onto the line of fire and measures how far off it they are. With
        // the target 100 away, one who is 102 along and 1.0 to the side blocks the shot, as 102 is
        // within 103 and 1.0 is under 1.1. At 104 along, or behind the eye, they are ignored.
        const glm::vec3 d = aim - eye;
        const float len = glm::length(d);
        // An aim point on top of the eye gives no direction to divide by, so it is refused.
        if (len < 1e-3f) return false;
        const glm::vec3 u = d / len;
        for (const glm::vec3& c : civilians) {
            const float along = glm::dot(c - eye, u);
            if (along < 0.f || along > len + 3.f) continue;
            if (glm::length(c - (eye + u * along)) < 1.1f) return false;
        }
        return true;
    }

    Driver& d_;
    bool naive_;
    BotReport& report_;
    bool heli_ = false;
    double start_ = 0;
};

// Runs the whole list. The constructor already calls session.start to get its first console, and
// it keeps references to the session, options and stream, which must outlive it.
class Bot {
public:
    Bot(const BotSession& session, const BotOptions& o, std::ostream& out)
        : session_(session), d_(session.start()), options_(o), out_(out) {}

    std::vector<BotReport> run() {
        std::vector<BotReport> reports;
        launch();
        // Together with lastLevel this decides the route to the next level. It must go back to 0
        // whenever the bot leaves gameplay or loses track of where it is, or the NEXT shortcut
        // could be tried from the wrong screen.
        int playing = 0;  // mode of the gameplay scene we are in, 0: the menu
        int lastLevel = 0;
        for (std::size_t i = 0; i < options_.levels.size(); ++i) {
            const BotLevel& l = options_.levels[i];
            BotReport r;
            r.mode = l.mode;
            r.level = l.level;
            bool ready = false;
            // NEXT serves only the following level of the same mode: after winning 1:2 it leads to
            // 1:3, while 1:5 goes through the menu. If a step of the chain fails, ready stays
            // false and the menu route is used.
            if (playing == l.mode && lastLevel + 1 == l.level) {
                ready = d_.active("NextButton") && d_.ok("press object.NextButton") &&
                        d_.waitActive("ObjectiveStartBtn", 15);
            }
            std::string why;
            if (!ready) {
                // playing is nonzero here only after a win, since a loss has already led back to
                // the menu or to a fresh launch.
                if (playing != 0) leaveToMenu();
                why = startFromMenu(l);
                ready = why.empty();
            }
            if (!ready) {
                r.cause = "could not start the level: " + why;
                reports.push_back(r);
                print(r);
                playing = 0;
                continue;
            }
            // Read once the level's scene is loaded and before play starts, so a lost level has
            // its place in the report too.
            r.place = placeName();
            LevelPlayer(d_, options_.naive, r).play();
            playing = l.mode;
            lastLevel = l.level;
            if (!r.won) {
                // Skip the lost level (a rewarded video) so the next one opens.
                for (const char* giveUp : {"TimeGiveUpButton", "HealthGiveUpButton"})
                    if (d_.active(giveUp)) d_.ok(std::string("press object.") + giveUp);
                // play() may have stopped early with a revive offer still showing, which is why
                // the offers are declined first and the skip button looked for afterwards.
                if (d_.active("SkipButton")) {
                    d_.ok("press object.SkipButton");
                    d_.waitScene("MainMenu", 15);
                } else {
                    // Stuck with no panel to leave by: start the game again, as a player would.
                    d_.attach(session_.start());
                    launch();
                }
                d_.frames(2);
                playing = 0;
            }
            reports.push_back(r);
            print(r);
        }
        summary(reports);
        return reports;
    }

private:
    // The app's launch: the boot scene, the privacy notice once, the menu.
    void launch() {
        if (!d_.ok("boot")) return;
        // A false here is normal: on a store where the notice was accepted before, it may not
        // appear, and the launch goes on after the 2 s wait.
        if (d_.waitActive("PrivacyAcceptButton", 2)) d_.ok("press object.PrivacyAcceptButton");
        d_.waitScene("MainMenu", 15);
        d_.frames(2);
    }

    // Back to the menu from a gameplay scene, through the panel on screen.
    void leaveToMenu() {
        // Only the first active button is pressed; the press starts the way out, so the other is
        // not tried.
        for (const char* b : {"CompleteMenuButton", "FailedMenuButton"})
            if (d_.active(b)) {
                d_.ok(std::string("press object.") + b);
                break;
            }
        d_.waitScene("MainMenu", 15);
        d_.frames(2);
    }

    // From the menu: the store (starting rifle), the mode, the level list,
    // START. Returns what went wrong, or "" once the objective screen is up.
    std::string startFromMenu(const BotLevel& l) {
        if (d_.value("scene.active") != "MainMenu") return "not in the main menu";
        // Object names are built from the numbers. For mode 1, level 7 they are
        // "LevelsMode1Panel", the card "M1Level07" and "M1LevelStartButton".
        const std::string m = "M" + std::to_string(l.mode) + "Level";
        const std::string panel = "LevelsMode" + std::to_string(l.mode) + "Panel";
        // When the right level list is already showing, the store and mode steps are skipped.
        if (!d_.active(panel)) {
            // From the other mode's level list back to the mode choice; from
            // home through the store, where the starting rifle is chosen.
            for (const MissionMode& other : kModes) {
                const std::string back = "M" + std::to_string(other.number) + "LevelBackButton";
                if (d_.active(back)) d_.ok("press object." + back);
            }
            if (d_.active("PlayButton")) {
                d_.ok("press object.PlayButton");
                // Without both presses the store cannot be left with a rifle, so the level is
                // reported as not started rather than going on.
                if (!d_.ok("press object.GunButton0") || !d_.ok("press object.SelectButton"))
                    return "no starting rifle in the store";
            }
            d_.frames(1);
            if (!d_.ok("press object.Mode" + std::to_string(l.mode) + "Card") ||
                !d_.ok("press object.ModeContinueButton"))
                return "no mode card";
        }
        d_.frames(1);
        const std::string card = m + twoDigits(l.level);
        if (d_.active(card + "Unlock")) {
            // The next locked level opens for a rewarded video.
            d_.ok("press object." + card + "Unlock");
            // The reply is not checked: if the unlock button is still there after 5 s, the lock
            // test below decides whether the level can be played.
            d_.line("until object." + card + "Unlock.active == false 5");
            d_.frames(1);
        }
        if (d_.active(card + "Lock")) return "level " + std::to_string(l.level) + " is locked";
        if (!d_.ok("press object." + card) || !d_.ok("press object." + m + "StartButton"))
            return "no START for the level";
        // Scene first, then objective screen: LevelPlayer::play() begins by waiting for that same
        // START button.
        if (!d_.waitScene(sceneOf(l.mode), 10)) return "the level did not load";
        if (!d_.waitActive("ObjectiveStartBtn", 10)) return "no objective screen";
        return {};
    }

    // The place the level is played at, as the scene names it.
    std::string placeName() {
        // Takes the first place object with a non-empty name; with none, the report's place stays
        // empty.
        for (const std::string& p : d_.list("scene.find.type.PlaceInfo"))
            if (std::string name = d_.value("object." + p + ".PlaceInfo.placeName"); !name.empty())
                return name;
        return {};
    }

    void print(const BotReport& r) {
        // The line is built in its own stream so that the fixed, precision and alignment settings
        // do not stick to out_.
        std::ostringstream s;
        s << "mode " << r.mode << " level " << std::setw(2) << r.level << "  " << std::left << std::setw(20)
          << r.place << std::right << (r.won ? "  won " : "  LOST") << "  " << std::fixed
          << std::setprecision(1) << std::setw(6) << r.gameTime << " s  " << std::setw(2) << r.shots
          << " shots";
        if (!r.distances.empty()) {
            // Nearest and farthest shot, rounded to whole numbers, as in "42-118 m". Skipped
            // without shots, since there would be no element to dereference.
            const auto [lo, hi] = std::minmax_element(r.distances.begin(), r.distances.end());
            s << "  " << std::setprecision(0) << *lo << "-" << *hi << " m";
        }
        if (!r.won) s << "  (" << r.cause << ")";
        out_ << s.str() << '\n' << std::flush;
    }

    void summary(const std::vector<BotReport>& reports) {
        int won = 0;
        for (const BotReport& r : reports) won += r.won;
        out_ << (options_.naive ? "naive" : "careful") << " bot: " << reports.size() << " levels, " << won
             << " won, " << reports.size() - static_cast<std::size_t>(won) << " lost\n"
             << std::flush;
    }

    const BotSession& session_;
    Driver d_;
    const BotOptions& options_;
    std::ostream& out_;
};

}  // namespace

// Expands "1:1-3,2:5" to 1:1, 1:2, 1:3 and 2:5, in the order written. Empty text or a bad part
// gives false with error set; out may then already hold the levels of earlier parts, so it is of
// use only on true.
bool parseBotLevels(const std::string& text, std::vector<BotLevel>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        int mode = 0, first = 0, last = 0;
        char dash = 0;
        std::istringstream p(part);
        char colon = 0;
        if (!(p >> mode >> colon >> first) || colon != ':' || !modeNumbered(mode)) {
            error = "'" + part + "' is not MODE:LEVEL or MODE:FIRST-LAST (modes 1 and 2)";
            return false;
        }
        last = first;
        // Nothing left to read means a single level, and last keeps the value of first. Any other
        // character than '-' is refused, so "1:3x" is an error.
        if (p >> dash) {
            if (dash != '-' || !(p >> last)) {
                error = "'" + part + "' is not MODE:LEVEL or MODE:FIRST-LAST";
                return false;
            }
        }
        // Checking last against 30 and first against last also bounds first, so "1:31" and "1:5-3"
        // both fail here.
        if (first < 1 || last > 30 || first > last) {
            error = "'" + part + "': levels run from 1 to 30";
            return false;
        }
        for (int l = first; l <= last; ++l) out.push_back({mode, l});
    }
    if (out.empty()) error = "no levels given";
    return !out.empty();
}

std::vector<BotReport> runBot(const BotSession& session, const BotOptions& options, std::ostream& out) {
    return Bot(session, options, out).run();
}

int runBotFromCommandLine(const LaunchOptions& launch, std::ostream& out) {
    // Progress goes to a store of the bot's own unless one is given, never the player's.
    RuntimeOptions runtimeOptions = launch.runtime;
    // Stays empty when a store was given. The clean-up at the end tests this, so a given store is
    // not deleted.
    std::string scratch;
    if (runtimeOptions.storePath.empty()) {
        std::error_code ec;
        // The process id keeps bots running at the same time on separate files. With the
        // error_code overload a missing temp directory does not throw; the path is then relative
        // to the working directory.
        scratch = (std::filesystem::temp_directory_path(ec) /
                   ("vantorax-bot-" + std::to_string(::getpid()) + ".db"))
                      .string();
        runtimeOptions.storePath = scratch;
    }
    std::unique_ptr<GameRuntime> runtime;
    std::unique_ptr<Console> console;
    BotSession session;
    session.start = [&]() -> Console* {
        // The console is built on a reference to the runtime, so it goes first. The old runtime is
        // gone before the new one is made on the same store. The lambda captures locals by
        // reference and must not be used after this function returns.
        console.reset();
        runtime.reset();
        runtime = std::make_unique<GameRuntime>(runtimeOptions);
        console = std::make_unique<Console>(*runtime);
        return console.get();
    };
    BotOptions options;
    options.naive = launch.bot == "naive";
    std::string error;
    if (!parseBotLevels(launch.botLevels, options.levels, error)) {
        out << "vantorax: --levels " << error << '\n';
        return 2;
    }
    for (const MissionMode& mode : kModes) {
        // Finds the lowest level asked for in this mode, with 0 for a mode not in the list. For
        // "1:5-8" that is 5, and 4 is stored as progress; a list starting at level 1 stores
        // nothing.
        int first = 0;
        for (const BotLevel& l : options.levels)
            if (l.mode == mode.number && (first == 0 || l.level < first)) first = l.level;
        if (first > 1) {
            // A returning player whose saved progress opens these levels.
            GameRuntime setup(runtimeOptions);
            // The temporary runtime ends with this block, before runBot starts its own on the same
            // store.
            setup.prefs().setInt(mode.progressKey, first - 1);
        }
    }
    const std::vector<BotReport> reports = runBot(session, options, out);
    // The runtime must let go of the store before its files are removed, and the console goes
    // before the runtime it refers to.
    console.reset();
    runtime.reset();
    if (!scratch.empty()) {
        std::error_code ec;
        // "-wal" and "-shm" are the side files SQLite keeps next to a database. They may not
        // exist, so the error code is ignored.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(scratch + suffix, ec);
    }
    std::size_t won = 0;
    for (const BotReport& r : reports) won += r.won ? 1 : 0;
    // The count is compared with the levels asked for, so a level that could not be started counts
    // as not won. With 3 of 5 won, naive exits 0 and careful exits 1.
    if (options.naive) return won < options.levels.size() ? 0 : 1;
    return won == options.levels.size() ? 0 : 1;
}

}  // namespace vx::console
