// Control of the simulators: frame hook, reset, console settings and records.

#include "platform/sdk/Simulators.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/engine/InputTap.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/ConsentSdk.h"
#include "platform/sdk/PhoneBridge.h"
#include "platform/sdk/SdkThreads.h"
#include "platform/sdk/SecondAdNetwork.h"
#include "platform/sdk/SimState.h"

namespace vx::sdk {
namespace detail {

// A function-local static is built on the first call, and C++ makes that safe even when several
// threads arrive together. No other static's start-up order matters, and every caller gets the
// same object. The reference comes back unlocked: take s.mutex before touching a field.
SimState& state() {
    static SimState s;
    return s;
}

// Takes the mutex itself, so calling it with the mutex held would deadlock, as std::mutex is not
// recursive. The answer holds for the moment of the check only. After one reset the epoch goes
// from 1 to 2, so work stamped 1 gets false from then on.
bool isCurrent(std::uint64_t epoch) {
    SimState& s = state();
    std::lock_guard lock(s.mutex);
    return epoch == s.epoch;
}

// Works in two phases: under the mutex it copies the viewer and works out the configured choice,
// then with the mutex released it calls out. With no viewer installed, finish runs before this
// function returns.
void presentAd(const AdShowing& ad, std::function<void(ViewerChoice)> finish) {
    AdViewer viewer;
    ViewerChoice choice = ViewerChoice::Watched;
    {
        SimState& s = state();
        std::lock_guard lock(s.mutex);
        viewer = s.viewer;
        // The choice is worked out even when a viewer is installed, which then ignores it. Each
        // network has its own user setting, and both are translated into the shared ViewerChoice.
        if (ad.network == AdShowing::Network::Primary) {
            switch (s.primary.user) {
                case PrimaryUser::Watch:
                    choice = ViewerChoice::Watched;
                    break;
                case PrimaryUser::Close:
                    choice = ViewerChoice::Closed;
                    break;
                case PrimaryUser::FailShow:
                    choice = ViewerChoice::FailShow;
                    break;
            }
        } else {
            // Skip becomes Closed here, the value which the second network reports as skipped.
            // Unknown can only come from this branch, because PrimaryUser has no such value.
            switch (s.second.user) {
                case SecondUser::Complete:
                    choice = ViewerChoice::Watched;
                    break;
                case SecondUser::Skip:
                    choice = ViewerChoice::Closed;
                    break;
                case SecondUser::Unknown:
                    choice = ViewerChoice::Unknown;
                    break;
                case SecondUser::FailShow:
                    choice = ViewerChoice::FailShow;
                    break;
            }
        }
    }
    // Runs on the local copy, outside the lock: the viewer is foreign code and may call finish at
    // once, and either of them may need the mutex. The copy also keeps the callable alive if
    // setAdViewer replaces the installed one meanwhile.
    if (viewer)
        viewer(ad, [finish = std::move(finish)](ViewerChoice c) {
            // A person's answer comes from outside the frames: an input of its own.
            const ExternalInput tap(InputEvent(InputKind::AdAnswer, static_cast<int>(c)));
            // The tap object lives until this lambda returns, so everything finish does happens
            // within its scope.
            finish(c);
        });
    else
        finish(choice);
}

namespace {

// ---- value text ------------------------------------------------------------------

std::string boolText(bool b) {
    return b ? "true" : "false";
}

// std::to_chars gives the shortest text that reads back as the same double, with a point whatever
// the locale: 0.5 prints as "0.5" and 0.0 as "0". parseSeconds can therefore restore a printed
// latency exactly.
std::string numberText(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Joins in the given order: {"a", "b"} gives "a|b", and an empty list gives an empty string. Items
// are not escaped, so a "|" inside one looks like a separator.
std::string listText(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) {
        if (!out.empty()) out += '|';
        out += i;
    }
    return out;
}

// One row of a value-to-text table, read in both directions: nameOf goes from value to name,
// parseNamed from name to value. The pointer owns nothing; the tables below fill it with string
// literals.
template <class E>
struct Named {
    E value;
    const char* name;
};

// The first match wins. A value missing from the table prints as "?", so a new enumerator needs a
// row in its table too.
template <class E>
std::string nameOf(std::initializer_list<Named<E>> names, E value) {
    for (const auto& n : names)
        if (n.value == value) return n.name;
    return "?";
}

// Matches the whole text, case included. On failure `out` keeps its old value and `error` lists
// the accepted names; on success `error` is left alone.
template <class E>
bool parseNamed(std::initializer_list<Named<E>> names, std::string_view text, E& out, std::string& error) {
    for (const auto& n : names)
        if (text == n.name) {
            out = n.value;
            return true;
        }
    error = "expected ";
    std::size_t i = 0;
    for (const auto& n : names) {
        // The last name is joined with " or ", the earlier ones with commas. For kPrimaryUser, i =
        // 1 adds ", " and i = 2 adds " or " since 2 + 1 equals 3, giving "expected watch, close or
        // failshow".
        if (i > 0) error += i + 1 == names.size() ? " or " : ", ";
        error += n.name;
        ++i;
    }
    return false;
}

// The array behind a namespace-scope initializer_list lives as long as the list object, here the
// whole run, so passing these lists by value is fine.
const std::initializer_list<Named<bool>> kInit = {{true, "ok"}, {false, "fail"}};
// The names must stay the same as those of boolText, so that a printed value is accepted again by
// the setter.
const std::initializer_list<Named<bool>> kBool = {{true, "true"}, {false, "false"}};
const std::initializer_list<Named<PrimaryUser>> kPrimaryUser = {
    {PrimaryUser::Watch, "watch"}, {PrimaryUser::Close, "close"}, {PrimaryUser::FailShow, "failshow"}};
const std::initializer_list<Named<SecondUser>> kSecondUser = {{SecondUser::Complete, "complete"},
                                                              {SecondUser::Skip, "skip"},
                                                              {SecondUser::Unknown, "unknown"},
                                                              {SecondUser::FailShow, "failshow"}};
const std::initializer_list<Named<ConsentStatus>> kConsentStatus = {
    {ConsentStatus::Unknown, "unknown"},
    {ConsentStatus::NotRequired, "notrequired"},
    {ConsentStatus::Required, "required"},
    {ConsentStatus::Obtained, "obtained"}};
const std::initializer_list<Named<ConsentErrorAt>> kConsentError = {{ConsentErrorAt::None, "none"},
                                                                    {ConsentErrorAt::Update, "update"},
                                                                    {ConsentErrorAt::Load, "load"},
                                                                    {ConsentErrorAt::Show, "show"}};
// Used for printing only, like kGeography: the game sets these values through its requests, and
// their rows below have no setter.
const std::initializer_list<Named<TagForChildDirectedTreatment>> kChildDirected = {
    {TagForChildDirectedTreatment::Unspecified, "unspecified"},
    {TagForChildDirectedTreatment::False, "false"},
    {TagForChildDirectedTreatment::True, "true"}};
const std::initializer_list<Named<DebugGeography>> kGeography = {
    {DebugGeography::Disabled, "disabled"}, {DebugGeography::EEA, "eea"}, {DebugGeography::NotEEA, "noteea"}};

// Accepts the text only if the number fills it completely: "1.5" passes, while "1.5s", " 1" and an
// empty text fail. from_chars also understands "inf" and "nan", hence the isfinite check. `out` is
// written only on success, so a bad value leaves the latency as it was.
bool parseSeconds(std::string_view text, double& out, std::string& error) {
    double v = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0.0) {
        error = "expected a number of seconds, 0 or more";
        return false;
    }
    out = v;
    return true;
}

// ---- the table -------------------------------------------------------------------

using Getter = std::string (*)(const SimState&);
using Setter = bool (*)(SimState&, std::string_view, std::string&);

// One console path with its accessors. Both functions run with the state mutex held, so they must
// not lock it again or call anything that does, such as isCurrent.
struct Entry {
    std::string_view path;
    Getter get;
    Setter set;  // null: read-only
};

// These macros expand to lambdas without captures, which convert to the plain function pointers of
// Entry. The std::string return type makes the getter hand out a copy, which stays valid after the
// lock is gone. A comma in the expression must sit inside parentheses, or the preprocessor splits
// the argument.
#define VX_GET(expr) [](const SimState& s) -> std::string { return expr; }
#define VX_SET_NAMED(table, field) \
    [](SimState& s, std::string_view v, std::string& e) { return parseNamed(table, v, s.field, e); }
#define VX_SET_SECONDS(field) \
    [](SimState& s, std::string_view v, std::string& e) { return parseSeconds(v, s.field, e); }

// The row order is the order settings() reports, and a row with a setter appears there
// automatically. Counters and values the game configured have a null setter. second.ready prints
// in sorted order, because it comes from a std::set.
const Entry kEntries[] = {
    {"primary.init", VX_GET(nameOf(kInit, s.primary.initOk)), VX_SET_NAMED(kInit, primary.initOk)},
    {"primary.latency", VX_GET(numberText(s.primary.latency)), VX_SET_SECONDS(primary.latency)},
    {"primary.fill.banner", VX_GET(boolText(s.primary.fillBanner)), VX_SET_NAMED(kBool, primary.fillBanner)},
    {"primary.fill.interstitial", VX_GET(boolText(s.primary.fillInterstitial)),
     VX_SET_NAMED(kBool, primary.fillInterstitial)},
    {"primary.fill.rewarded", VX_GET(boolText(s.primary.fillRewarded)),
     VX_SET_NAMED(kBool, primary.fillRewarded)},
    {"primary.user", VX_GET(nameOf(kPrimaryUser, s.primary.user)), VX_SET_NAMED(kPrimaryUser, primary.user)},
    {"primary.banners", VX_GET(bannerListLocked(s)), nullptr},
    {"primary.loads.banner", VX_GET(std::to_string(s.primary.loadsBanner)), nullptr},
    {"primary.loads.interstitial", VX_GET(std::to_string(s.primary.loadsInterstitial)), nullptr},
    {"primary.loads.rewarded", VX_GET(std::to_string(s.primary.loadsRewarded)), nullptr},
    {"primary.loads.rewardedInterstitial", VX_GET(std::to_string(s.primary.loadsRewardedInterstitial)),
     nullptr},
    {"primary.shows.interstitial", VX_GET(std::to_string(s.primary.showsInterstitial)), nullptr},
    {"primary.shows.rewarded", VX_GET(std::to_string(s.primary.showsRewarded)), nullptr},
    {"primary.shows.rewardedInterstitial", VX_GET(std::to_string(s.primary.showsRewardedInterstitial)),
     nullptr},
    {"primary.destroyed", VX_GET(std::to_string(s.primary.destroyed)), nullptr},
    {"primary.inits", VX_GET(std::to_string(s.primary.inits)), nullptr},
    {"primary.keywords.banner", VX_GET(s.primary.keywordsBanner), nullptr},
    {"primary.keywords.interstitial", VX_GET(s.primary.keywordsInterstitial), nullptr},
    {"primary.keywords.rewarded", VX_GET(s.primary.keywordsRewarded), nullptr},
    {"primary.testDevices", VX_GET(listText(s.primary.configuration.testDeviceIds)), nullptr},
    {"primary.childDirected",
     VX_GET(nameOf(kChildDirected, s.primary.configuration.tagForChildDirectedTreatment)), nullptr},
    {"primary.iosPause", VX_GET(boolText(s.primary.iosPauseOnBackground)), nullptr},
    {"primary.mainThreadEvents", VX_GET(boolText(s.primary.eventsOnMainThread)), nullptr},

    {"second.init", VX_GET(nameOf(kInit, s.second.initOk)), VX_SET_NAMED(kInit, second.initOk)},
    {"second.latency", VX_GET(numberText(s.second.latency)), VX_SET_SECONDS(second.latency)},
    {"second.fill", VX_GET(boolText(s.second.fill)), VX_SET_NAMED(kBool, second.fill)},
    {"second.user", VX_GET(nameOf(kSecondUser, s.second.user)), VX_SET_NAMED(kSecondUser, second.user)},
    {"second.loads", VX_GET(std::to_string(s.second.loads)), nullptr},
    {"second.shows", VX_GET(std::to_string(s.second.shows)), nullptr},
    {"second.inits", VX_GET(std::to_string(s.second.inits)), nullptr},
    {"second.initialized", VX_GET(boolText(s.second.init == InitState::Done)), nullptr},
    {"second.ready", VX_GET(listText({s.second.ready.begin(), s.second.ready.end()})), nullptr},
    {"second.gameId", VX_GET(s.second.gameId), nullptr},
    {"second.testMode", VX_GET(boolText(s.second.testMode)), nullptr},

    {"consent.status", VX_GET(nameOf(kConsentStatus, s.consent.status)),
     VX_SET_NAMED(kConsentStatus, consent.status)},
    {"consent.formAvailable", VX_GET(boolText(s.consent.formAvailable)),
     VX_SET_NAMED(kBool, consent.formAvailable)},
    {"consent.error", VX_GET(nameOf(kConsentError, s.consent.error)),
     VX_SET_NAMED(kConsentError, consent.error)},
    {"consent.afterForm", VX_GET(nameOf(kConsentStatus, s.consent.afterForm)),
     VX_SET_NAMED(kConsentStatus, consent.afterForm)},
    {"consent.latency", VX_GET(numberText(s.consent.latency)), VX_SET_SECONDS(consent.latency)},
    {"consent.updates", VX_GET(std::to_string(s.consent.updates)), nullptr},
    {"consent.formsLoaded", VX_GET(std::to_string(s.consent.formsLoaded)), nullptr},
    {"consent.formsShown", VX_GET(std::to_string(s.consent.formsShown)), nullptr},
    {"consent.underAge", VX_GET(boolText(s.consent.lastParameters.tagForUnderAgeOfConsent)), nullptr},
    {"consent.geography",
     VX_GET(nameOf(kGeography, s.consent.lastParameters.consentDebugSettings.debugGeography)), nullptr},
    {"consent.testDevices",
     VX_GET(listText(s.consent.lastParameters.consentDebugSettings.testDeviceHashedIds)), nullptr},

    {"analytics.dependencies", VX_GET(dependencyStatusName(s.analytics.dependencies)),
     [](SimState& s, std::string_view v, std::string& e) {
         if (parseDependencyStatus(v, s.analytics.dependencies)) return true;
         // The message shortens the later names: "-invalid" reads as "unavailable-invalid".
         e = "expected available or unavailable-disabled, -invalid, -missing, -permission, "
             "-update-required, -updating, -other";
         return false;
     }},
    {"analytics.latency", VX_GET(numberText(s.analytics.latency)), VX_SET_SECONDS(analytics.latency)},
    {"analytics.checks", VX_GET(std::to_string(s.analytics.checks)), nullptr},
    {"analytics.rejected", VX_GET(std::to_string(s.analytics.rejected)), nullptr},
};

#undef VX_GET
#undef VX_SET_NAMED
#undef VX_SET_SECONDS

// A linear search for the exact path, without the "sdk." prefix. The pointer refers to the static
// table, so it stays valid and needs no lock.
const Entry* findEntry(std::string_view path) {
    for (const Entry& e : kEntries)
        if (e.path == path) return &e;
    return nullptr;
}

}  // namespace
}  // namespace detail

// No state mutex is taken here: the call waits while callbacks run on the SDK thread, and a
// callback that needed the mutex would then never finish.
void tick(double unscaledNow) {
    detail::runDue(unscaledNow);
}

double simulatedNow() {
    return detail::now();
}

std::size_t pendingCallbacks() {
    return detail::pending();
}

void resetSimulators() {
    // Scheduled answers are dropped first, before the state they belong to is replaced.
    detail::clearAll();
    // The old state goes away outside the lock: it holds the game's handlers.
    detail::SimState& s = detail::state();
    detail::PrimarySim oldPrimary;
    AdViewer oldViewer;
    {
        std::lock_guard lock(s.mutex);
        // Changes under the same lock as the state, so no thread can see fresh state with the old
        // epoch. It sits outside the sub-structs, so the assignments below do not set it back.
        ++s.epoch;
        // oldPrimary is default-constructed, so one swap both restores the defaults and moves the
        // live banners out. They are released when the function returns, long after the lock has
        // ended.
        std::swap(oldPrimary, s.primary);
        std::swap(oldViewer, s.viewer);
        s.second = {};
        s.consent = {};
        s.analytics = {};
        s.toasts.clear();
    }
    // Called after the lock has ended, so these functions may take the mutex or release objects
    // freely.
    setAds(nullptr);
    setConsent(nullptr);
    setSecondNetwork(nullptr);
    setAnalytics(nullptr);
}

// Reads settings and read-only rows alike; `out` is untouched when the path is unknown. Names such
// as "analytics.log" are not in the table and belong to getRecord.
bool getSetting(std::string_view path, std::string& out) {
    const detail::Entry* e = detail::findEntry(path);
    if (!e) return false;
    detail::SimState& s = detail::state();
    std::lock_guard lock(s.mutex);
    out = e->get(s);
    return true;
}

std::vector<std::pair<std::string, std::string>> settings() {
    std::vector<std::pair<std::string, std::string>> out;
    detail::SimState& s = detail::state();
    // One lock covers the whole loop, so the list is a consistent snapshot that no other thread
    // changes halfway.
    std::lock_guard lock(s.mutex);
    for (const detail::Entry& e : detail::kEntries)
        if (e.set) out.emplace_back(std::string(e.path), e.get(s));
    return out;
}

// Every message names the full console path. Setting "primary.user" to "skip" gives
// "sdk.primary.user: expected watch, close or failshow, got 'skip'". On success `error` is not
// touched.
bool setSetting(std::string_view path, std::string_view value, std::string& error) {
    const std::string full = "sdk." + std::string(path);
    const detail::Entry* e = detail::findEntry(path);
    if (!e) {
        error = "unknown simulator setting " + full;
        return false;
    }
    if (!e->set) {
        error = full + " is read-only";
        return false;
    }
    detail::SimState& s = detail::state();
    // Receives the setter's bare reason, which is wrapped with path and value once the lock is
    // released.
    std::string why;
    bool ok = false;
    {
        std::lock_guard lock(s.mutex);
        ok = e->set(s, value, why);
    }
    if (!ok) error = full + ": " + why + ", got '" + std::string(value) + "'";
    return ok;
}

// Takes no lock itself: the functions it calls each lock the mutex, and holding it here would
// deadlock.
bool getRecord(std::string_view path, std::string& out) {
    constexpr std::string_view kCount = "analytics.count.";
    if (path == "analytics.log") {
        out = detail::listText(analyticsLog());
        return true;
    }
    // Something must follow the prefix, so "analytics.count." alone is unknown.
    // "analytics.count.start" asks for the event "start", and an event never counted still
    // succeeds with "0".
    if (path.substr(0, kCount.size()) == kCount && path.size() > kCount.size()) {
        out = std::to_string(analyticsCount(path.substr(kCount.size())));
        return true;
    }
    if (path == "toasts.log") {
        out = detail::listText(toastLog());
        return true;
    }
    if (path == "toasts.count") {
        out = std::to_string(toastCount());
        return true;
    }
    return false;
}

std::vector<std::string> analyticsLog() {
    detail::SimState& s = detail::state();
    std::lock_guard lock(s.mutex);
    return s.analytics.log;
}

int analyticsCount(std::string_view event) {
    detail::SimState& s = detail::state();
    std::lock_guard lock(s.mutex);
    // find leaves the map unchanged for an unknown event, where operator[] would insert a zero.
    // The std::less<> comparator lets it search by string_view without building a string.
    auto it = s.analytics.counts.find(event);
    return it == s.analytics.counts.end() ? 0 : it->second;
}

std::vector<std::string> toastLog() {
    // Must come before the lock: the UI thread is waited for here, and work of its own that
    // records a toast needs the mutex.
    detail::pumpUi();
    detail::SimState& s = detail::state();
    std::lock_guard lock(s.mutex);
    return s.toasts;
}

int toastCount() {
    detail::pumpUi();
    detail::SimState& s = detail::state();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.toasts.size());
}

void setAdViewer(AdViewer viewer) {
    detail::SimState& s = detail::state();
    // Declared before the lock, so it is destroyed after the unlock. The previous viewer may own
    // captured game objects whose destructors must not run with the mutex held; a plain assignment
    // to s.viewer would destroy them right there.
    AdViewer old;
    std::lock_guard lock(s.mutex);
    std::swap(old, s.viewer);
    s.viewer = std::move(viewer);
}

bool isSdkThread() {
    return detail::onSdkThread();
}
bool isUiThread() {
    return detail::onUiThread();
}

}  // namespace vx::sdk
