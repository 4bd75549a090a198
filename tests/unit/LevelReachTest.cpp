// Fair levels: in every level of both modes, every place a person stands,
// walks, patrols or runs to, every exit a runner makes for, every wave spawn
// and advance point and every helicopter waypoint is in sight of the sniper,
// and the people who run can walk there on the navigation mesh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menus/LevelSelection.h"
#include "mission/LevelController.h"
#include "mission/LevelTriggers.h"
#include "mission/MissionController.h"
#include "mission/MissionMode.h"
#include "mission/Wavespawner.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Navigation.h"
#include "platform/engine/PathMover.h"
#include "platform/engine/Physics.h"
#include "platform/fps/BlastTarget.h"
#include "scenes/GameRuntime.h"

using namespace vx;

namespace {

// Shots see every layer but 2 (ignore raycast), 5 (UI) and 8 (the player).
constexpr std::uint32_t kShotLayers = kAllLayers & ~layerBit(2) & ~layerBit(5) & ~layerBit(8);
// Height of a head above the feet. inSight() adds it to the point it is given, so a caller with a
// point that is itself the target subtracts it first.
constexpr float kHead = 1.65f;

// Runs once for each mission mode. One runtime is built per run and reused for all its levels;
// each level loads the scene again into it.
class LevelReach : public ::testing::TestWithParam<const MissionMode*> {
protected:
    void SetUp() override {
        log::setEcho(false);
        RuntimeOptions o;
        o.memoryStore = true;
        rt_ = std::make_unique<GameRuntime>(o);
    }
    void TearDown() override {
        // The runtime goes first, while the level and the quiet log are still in place; then both
        // globals are restored for later tests.
        rt_.reset();
        LevelSelection::LoadLevel = 0;
        log::setEcho(true);
    }
    // Looked up afresh on each call, since every level loads its scene anew. The result is
    // dereferenced unchecked, so call it only once a scene of this mode is loaded.
    MissionController& controller() { return *GetParam()->controllerInstance(); }
    // Nothing but people (and `self`) between the sniper's eye and a head at `feet`.
    bool inSight(const glm::vec3& eye, const glm::vec3& feet, const GameObject* self = nullptr) {
        const glm::vec3 head = feet + glm::vec3(0.f, kHead, 0.f);
        std::vector<RaycastHit> hits;
        const glm::vec3 d = head - eye;
        const float len = glm::length(d);
        // The ray stops 0.4 short of the head, so what touches the head itself does not count:
        // with the head 100 away, only the first 99.6 are searched. Trigger volumes are ignored.
        PhysicsWorld::get().raycastAll(eye, d, hits, len - 0.4f, kShotLayers, QueryTriggers::Ignore);
        for (const RaycastHit& h : hits)
            if (h.layer != 13 && h.object.get() != self) {
                // Kept for the failure message. The name is "?" when the hit has no live object.
                blocker_ = h.object ? h.object->name() : "?";
                return false;
            }
        return true;
    }

    std::unique_ptr<GameRuntime> rt_;
    // Holds the blocker of the last failed inSight(). It is not cleared on success, so it means
    // something only straight after a false result, which is where the messages read it.
    std::string blocker_;
};

TEST_P(LevelReach, EverySpotIsInSightAndEveryRunnerCanGetThere) {
    for (int level = 1; level <= 30; ++level) {
        SCOPED_TRACE(std::string(GetParam()->scene) + " level " + std::to_string(level));
        // Must be set before loadScene, so that the scene is built with this level's number in
        // place.
        LevelSelection::LoadLevel = level;
        std::string error;
        ASSERT_TRUE(rt_->loadScene(std::string(GetParam()->scene), error)) << error;
        // One frame runs before any position is read, so the checks see the level after its first
        // update and not just as loaded.
        rt_->frame();
        GameObject* cam = rt_->engine().findAny("MainCamera");
        ASSERT_TRUE(cam);
        const glm::vec3 eye = cam->transform().position();
        NavigationWorld& nav = rt_->engine().service<NavigationWorld>();
        // Levels count from 1 but the list from 0, so level 1 reads entry 0. The reference points
        // into the current controller and is taken again after each load.
        const auto& group = controller().peopletorun[static_cast<std::size_t>(level - 1)].people;
        int people = 0;
        for (const auto& ref : group) {
            GameObject* g = ref.get();
            if (!g) continue;
            const std::string name = g->name();
            // Blast targets with a route are the flying ones. Only their waypoints are checked,
            // and they do not count as people.
            if (g->getComponent<fps::BlastTarget>()) {
                if (auto* mover = g->getComponent<PathMover>()) {
                    // The waypoint itself must be visible, so kHead is taken off here and
                    // inSight() adds it back. Passing `g` keeps the craft's own collider from
                    // counting as a blocker.
                    for (const glm::vec3& p : mover->points)
                        EXPECT_TRUE(inSight(eye, p - glm::vec3(0.f, kHead, 0.f), g))
                            << name << " flies behind " << blocker_;
                }
                continue;
            }
            ++people;
            const glm::vec3 at = g->transform().position();
            EXPECT_TRUE(inSight(eye, at)) << name << " stands behind " << blocker_;
            if (auto* mover = g->getComponent<PathMover>()) {
                for (const glm::vec3& p : mover->points)
                    EXPECT_TRUE(inSight(eye, p)) << name << "'s route passes behind " << blocker_;
            }
            auto* lc = g->getComponent<LevelController>();
            auto* agent = g->getComponent<NavAgent>();
            // Without a controller or an enabled agent the person does not walk by navigation, so
            // there is no destination to check.
            if (!lc || !agent || !agent->enabled()) continue;
            for (const Ref<Transform>* t : {&lc->goal, &lc->walkingtarget}) {
                const Transform* target = t->get();
                // An unset target, or one closer than 0.2 to where the person already stands,
                // needs no route.
                if (!target || glm::distance(target->position(), at) < 0.2f) continue;
                EXPECT_TRUE(inSight(eye, target->position()))
                    << name << " runs to " << target->gameObject().name() << " behind " << blocker_;
                // A negative length means that no path exists; zero or more counts as reachable.
                EXPECT_GE(nav.pathLength(at, target->position()), 0.f)
                    << name << " cannot walk to " << target->gameObject().name();
            }
        }
        // Exits runners make for are marked and in sight.
        for (GameObject* g : rt_->engine().objects()) {
            // Templates and inactive objects are not part of the level being played, so their
            // exits are left out.
            if (!g || g->isTemplate() || !g->activeInHierarchy()) continue;
            if (g->getComponent<ObjecTriggerFailed>()) {
                // The marker is found by name: an exit called X needs an object called X_Marker.
                EXPECT_TRUE(rt_->engine().findAny(g->name() + "_Marker")) << g->name();
                // The trigger's position is lowered by 1 to reach the feet. With kHead added back,
                // the point tested lies 0.65 above the trigger's position.
                const glm::vec3 foot = g->transform().position() - glm::vec3(0.f, 1.f, 0.f);
                EXPECT_TRUE(inSight(eye, foot)) << g->name() << " is behind " << blocker_;
            }
        }
        // Levels with an active wave spawner are judged by their spawn points and the advance
        // point; each spawn point must be visible and have a path to it.
        if (Wavespawner* w = Wavespawner::instance.get(); w && w->gameObject().activeInHierarchy()) {
            GameObject* advance = rt_->engine().findAny("WaveAdvance");
            ASSERT_TRUE(advance);
            EXPECT_TRUE(inSight(eye, advance->transform().position())) << "the wave advance point";
            for (const auto& p : w->Wavespwanpoint) {
                ASSERT_TRUE(p);
                EXPECT_TRUE(inSight(eye, p->position())) << "a wave spawn point is behind " << blocker_;
                EXPECT_GE(nav.pathLength(p->position(), advance->transform().position()), 0.f)
                    << "waves cannot walk from their spawn point";
            }
        } else {
            // Without waves the level must hold at least one person; otherwise an empty list would
            // pass with nothing checked.
            EXPECT_GT(people, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, LevelReach, ::testing::Values(&kMode1, &kMode2),
                         [](const ::testing::TestParamInfo<const MissionMode*>& info) {
                             // Names each run by its mode number. GoogleTest needs these names to
                             // be unique and made of letters, digits or underscores.
                             return "mode" + std::to_string(info.param->number);
                         });

}  // namespace
