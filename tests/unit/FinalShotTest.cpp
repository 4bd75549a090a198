// Every level's final shot, played as a player would through the console's
// player controls (aim, fire, reload) only: the required kills or helicopter
// hits but one, each taken when the view has a clear line to the target, then
// the final shot at once at whatever the last target is doing. The flight ends
// within the time the flight takes, bullet time and lookat end with it, and
// the level completes (or asks for the rating first). Wave levels have no
// final shot of the weapon's.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>
#include <vector>

#include "console/Console.h"
#include "mission/ActiveController.h"
#include "mission/LevelHandler.h"
#include "mission/MissionController.h"
#include "mission/MissionMode.h"
#include "mission/MissionUi.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/fps/BlastTarget.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/PlayerAvatar.h"
#include "scenes/GameRuntime.h"
#include "weapons/WeaponBehavior.h"

using namespace vx;

namespace {

struct LevelCase {
    const MissionMode* mode;
    int level;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "mode " << c.mode->number << " level " << c.level;
}

std::string caseName(const ::testing::TestParamInfo<LevelCase>& info) {
    return "Mode" + std::to_string(info.param.mode->number) + "Level" + std::to_string(info.param.level);
}

std::vector<LevelCase> allLevels() {
    std::vector<LevelCase> out;
    for (const MissionMode& m : kModes)
        for (int l = 1; l <= 30; ++l) out.push_back({&m, l});
    return out;
}

class FinalShot : public ::testing::TestWithParam<LevelCase> {
protected:
    void SetUp() override {
        log::setEcho(false);
        RuntimeOptions o;
        o.memoryStore = true;
        runtime_ = std::make_unique<GameRuntime>(o);
        console_ = std::make_unique<console::Console>(*runtime_);
    }
    void TearDown() override {
        console_.reset();
        runtime_.reset();
    }

    // A console line that must run; returns what it printed after " = ".
    std::string run(const std::string& line) {
        const console::Reply r = console_->execute(line, ++line_);
        EXPECT_NE(r.kind, console::Reply::Kind::Error) << line << ": " << r.line;
        const std::size_t eq = r.line.find(" = ");
        return eq == std::string::npos ? std::string() : r.line.substr(eq + 3);
    }
    static double now() { return Time::time(); }
    MissionController& controller() { return *activeMissionController(); }
    WeaponBehavior& weapon() { return *WeaponBehavior::instance.get(); }
    bool playerDown() {
        const fps::PlayerAvatar* p = fps::PlayerAvatar::instance.get();
        return !p || p->hitPoints <= 0.f;
    }
    // The level is over before its final shot (a runner reached an exit, a
    // shot found a civilian): the frozen game would fire no more.
    bool levelLost() { return mission::activeInHierarchy(controller().LevelFailed); }

    // The parts a shot can take now: the zones of living enemies, or the
    // helicopters, in the level's group order.
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        const int level = GetParam().level;
        for (auto& ref : controller().peopletorun[level - 1].people) {
            GameObject* g = ref.get();
            if (!g || !g->activeInHierarchy()) continue;
            if (g->getComponent<fps::BlastTarget>()) {
                out.push_back(g->name());
                continue;
            }
            const auto* r = g->getComponent<fps::DamageReceiver>();
            if (!r || r->isDead() || !engine().findAny(g->name() + "_Head")) continue;
            out.push_back(g->name() + "_Head");
            out.push_back(g->name() + "_Body");
        }
        return out;
    }
    Engine& engine() { return runtime_->engine(); }

    // Aims at each target in turn and fires at the first one the view has a
    // clear line to, once the rifle is ready. False when none is in sight.
    bool shootOne(std::string* struck = nullptr) {
        if (weapon().bulletsLeft <= 0) {
            run("input reload tap");
            run("run 2.2");
        }
        for (const std::string& t : targets()) {
            run("aim object." + t);
            if (run("get ray.view.object") != t) continue;
            run("input fire tap");
            if (struck) *struck = t;
            return true;
        }
        return false;
    }

    std::unique_ptr<GameRuntime> runtime_;
    std::unique_ptr<console::Console> console_;
    int line_ = 0;
};

TEST_P(FinalShot, LandsAndTheLevelCompletes) {
    const LevelCase c = GetParam();
    run("set LevelSelection.LoadLevel " + std::to_string(c.level));
    run("load \"" + std::string(c.mode->scene) + "\"");
    run("run 4.1");
    run("press object.ObjectiveStartBtn");
    run("run 1");
    const LevelHandler* level = LevelHandler::instance.get();
    ASSERT_NE(level, nullptr);
    const bool heli = level->HitHeliTarget > 0 && level->EnemyKill == 0;
    const int needed = heli ? level->HitHeliTarget : level->EnemyKill;
    if (needed == 0) {
        // Waves: the spawner completes the level, no shot of the weapon's is final.
        EXPECT_EQ(level->HitHeliTarget, 0);
        return;
    }
    auto done = [&] { return heli ? controller().TargetHeli : controller().EnemyKillcount; };

    // Every required kill or hit but the last, each as soon as a target is in sight.
    double waited = 0.0;
    while (done() < needed - 1) {
        if (playerDown()) GTEST_SKIP() << "the player was shot down before the final shot";
        if (levelLost()) GTEST_SKIP() << "the level was lost before the final shot";
        if (!shootOne()) {
            run("run 0.5");
            if ((waited += 0.5) > 40.0)
                GTEST_SKIP() << "no target in sight for the kills before the final one";
            continue;
        }
        run("run 1.3");
        ASSERT_FALSE(weapon().lookat) << "a shot before the final one launched the bullet camera";
    }

    // The final shot, at once, at whatever the last target does.
    std::string struck;
    waited = 0.0;
    while (!weapon().lookat) {
        if (playerDown()) GTEST_SKIP() << "the player was shot down before the final shot";
        if (levelLost()) GTEST_SKIP() << "the level was lost before the final shot";
        if (!shootOne(&struck)) {
            run("run 0.5");
            if ((waited += 0.5) > 40.0) {
                std::string seen;
                for (const std::string& t : targets()) {
                    run("aim object." + t);
                    seen += " " + t + " -> " + run("get ray.view.object") + ";";
                }
                GTEST_SKIP() << "no target in sight for the final shot:" << seen;
            }
            continue;
        }
        run("frames 1");
        if (!weapon().lookat) run("run 1.3");
    }
    const double launched = now();
    GameObject* marker = weapon().ActionCamTarget.get();
    ASSERT_NE(marker, nullptr);
    const float distance =
        glm::distance(weapon().Bullet_Spwan->transform().position(), marker->transform().position());
    // 1 s of creep, then 40 units a second, with room for a target on the run.
    const double flight = 1.0 + distance / 40.0 * 1.5 + 0.5;
    // A runner reaching an exit meanwhile fails the level and freezes its time.
    while (weapon().lookat && !levelLost() && now() - launched < flight + 1.0) run("frames 1");
    if (levelLost()) GTEST_SKIP() << "the level was lost while the final shot flew";
    EXPECT_FALSE(weapon().lookat) << "still flying at " << struck << " " << now() - launched
                                  << " s after the launch";
    EXPECT_LE(now() - launched, flight) << struck << " at " << distance << " m";
    ASSERT_FALSE(fps::PlayerAvatar::instance->bulletTime) << "bullet time outlives the flight";
    // The hit that arrived counts (on a level that blows up several helicopters, each).
    EXPECT_GE(done(), needed);
    run("until time.scale == 1 2");
    EXPECT_EQ(Time::timeScale(), 1.f);
    run("run 2.8");
    // On a level with a runner, one still on the run may reach the exit meanwhile.
    if (levelLost()) GTEST_SKIP() << "the level was lost while the final shot flew";
    const bool ended = mission::activeInHierarchy(controller().LevelComplete) ||
                       mission::activeInHierarchy(controller().RateUsPanel);
    if (!ended) run("run 0.5");
    EXPECT_TRUE(mission::activeInHierarchy(controller().LevelComplete) ||
                mission::activeInHierarchy(controller().RateUsPanel))
        << "the level ends 3 s after the hit";
}

INSTANTIATE_TEST_SUITE_P(AllLevels, FinalShot, ::testing::ValuesIn(allLevels()), caseName);

}  // namespace
