#include "ads/RewardDispatch.h"

#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/Reflection.h"

namespace vx::ads {
namespace {

struct ResolvedRow {
    const TypeInfo* type = nullptr;
    bool* flag = nullptr;
    const FieldInfo* instance = nullptr;
    const OpInfo* grant = nullptr;
};

// Resolves a row through reflection; false with the reason in `why`.
bool resolve(const RewardRow& row, ResolvedRow& out, std::string& why) {
    out.type = TypeInfo::find(row.type);
    if (!out.type || !out.type->isComponent) {
        why = "no component class of that name";
        return false;
    }
    const FieldInfo* flag = out.type->staticField(row.flag);
    if (!flag || flag->isProperty() || flag->type->kind != Kind::Bool) {
        why = "no class-wide bool of that name";
        return false;
    }
    out.flag = static_cast<bool*>(flag->address(nullptr));
    out.instance = out.type->staticField("instance");
    if (!out.instance || out.instance->isProperty() || out.instance->type->kind != Kind::ComponentRef) {
        why = "the class has no registered instance";
        return false;
    }
    out.grant = out.type->op(row.grant);
    if (!out.grant || !out.grant->params.empty() || out.grant->isRoutine) {
        why = "no parameterless grant of that name";
        return false;
    }
    return true;
}

std::string rowName(const RewardRow& row) {
    return std::string(row.type) + "." + std::string(row.flag) + " -> " + std::string(row.grant);
}

// The live registered instance of the row's class, or null.
Component* liveInstance(const ResolvedRow& r) {
    Object* o = refTarget(*r.instance->type, r.instance->address(nullptr));
    auto* c = dynamic_cast<Component*>(o);
    return c && r.type->isInstance(c) ? c : nullptr;
}

// Who asked for a row's reward, and what of it outlasts that screen.
struct Claim {
    bool active = false;
    RefBase owner;
    LastingGrant lasting;
    int show = 0;  // the show that covers it; 0: none yet
};

std::array<Claim, kRewardRows.size()> claims;
int shows = 0;

// The row whose flag lives at `flag`, or -1.
int rowOf(const bool& flag) {
    for (std::size_t i = 0; i < kRewardRows.size(); ++i) {
        ResolvedRow r;
        std::string why;
        if (resolve(kRewardRows[i], r, why) && r.flag == &flag) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

void claimReward(const bool& flag, const Component& requester, LastingGrant lasting) {
    const int i = rowOf(flag);
    if (i < 0) {
        log::error("Reward claim for a flag that is not in the reward table");
        return;
    }
    Claim& c = claims[static_cast<std::size_t>(i)];
    c.active = true;
    c.owner.setObject(const_cast<Component*>(&requester));
    c.lasting = std::move(lasting);
    c.show = 0;
}

int coverClaims() {
    ++shows;
    for (std::size_t i = 0; i < kRewardRows.size(); ++i) {
        Claim& c = claims[i];
        // A claim an earlier ad covers waits for that ad's answer.
        if (!c.active || c.show != 0) continue;
        ResolvedRow r;
        std::string why;
        if (resolve(kRewardRows[i], r, why) && *r.flag)
            c.show = shows;  // asked for since the last ad: this one is its ad
        else
            c = Claim{};  // its screen cleared the flag before any ad showed: nothing to pay
    }
    return shows;
}

int latestShow() {
    return shows;
}

void forgetClaims() {
    claims = {};
}

void dispatchRewards(int show) {
    for (std::size_t i = 0; i < kRewardRows.size(); ++i) {
        const RewardRow& row = kRewardRows[i];
        ResolvedRow r;
        std::string why;
        if (!resolve(row, r, why)) continue;  // that screen is not in this build: its flag can't be set
        Claim& slot = claims[i];
        const bool covered = slot.active && show != 0 && slot.show == show;
        if (!*r.flag && !covered) {
            if (slot.show == 0) slot = Claim{};  // its screen cleared the flag before any ad showed
            continue;
        }
        *r.flag = false;
        Claim claim = std::move(slot);
        slot = Claim{};
        Component* target = liveInstance(r);
        Object* owner = claim.owner.object();
        if (claim.active && (!owner || owner != target)) {
            // The player left the screen that asked. Only the ad that was shown
            // for it pays what outlasts the screen; a flag left over from an ad
            // that never paid is cleared, as for any screen that is gone.
            if (covered && claim.lasting) {
                log::info("Reward " + rowName(row) +
                          " arrived after its screen was left: granted to the saved "
                          "progress only");
                claim.lasting();
            } else {
                log::info("Reward " + rowName(row) + " dropped: " +
                          (covered ? "it arrived after its screen was left" : "its screen was left"));
            }
            continue;
        }
        if (!target) {
            log::info("Reward " + rowName(row) + " dropped: no screen of that kind is open");
            continue;
        }
        std::string result, error;
        if (!r.grant->invoke(r.type->self(target), target, r.grant->name, {}, result, error))
            log::error("Reward grant " + rowName(row) + " failed: " + error);
    }
}

std::vector<std::string> unresolvedRewardRows() {
    std::vector<std::string> out;
    for (const RewardRow& row : kRewardRows) {
        ResolvedRow r;
        std::string why;
        if (!resolve(row, r, why)) out.push_back(rowName(row) + ": " + why);
    }
    return out;
}

}  // namespace vx::ads
