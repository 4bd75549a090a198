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

}  // namespace

void dispatchRewards() {
    for (const RewardRow& row : kRewardRows) {
        ResolvedRow r;
        std::string why;
        if (!resolve(row, r, why)) continue;  // that screen is not in this build: its flag can't be set
        if (!*r.flag) continue;
        *r.flag = false;
        Component* target = liveInstance(r);
        if (!target) continue;  // the screen that asked is gone; the reward has nobody to go to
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
