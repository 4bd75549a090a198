/*
 * Stands in for a phone's ads, consent form, toasts and share or browser sheets by drawing them
 * over the app's picture. install() hooks the SDK and App callbacks; update() then ages what is
 * showing and polls for toasts and banners, while draw() paints the layers from back to front.
 * Pointer and back input goes to the consent form first, then to the ad. An ad's result returns
 * through the callback showAd() stores and finishAd() calls. Hit tests use the size the last
 * draw() stored, so a draw must come before pointer input.
 */
#include "app/Overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/engine/App.h"

namespace vx::shell {

namespace {

// Red, green, blue and alpha in 0..1. drawNotes() multiplies kCard's 0.96 alpha by its fade, so a
// notice card never gets more opaque than that.
const glm::vec4 kInk{0.05f, 0.06f, 0.08f, 1.f}, kCard{0.1f, 0.12f, 0.16f, 0.96f},
    kAccent{0.98f, 0.72f, 0.12f, 1.f};
const glm::vec4 kWhite{1.f}, kGood{0.2f, 0.8f, 0.35f, 1.f}, kMuted{0.72f, 0.76f, 0.82f, 1.f};

// Fields not set here keep TextDraw's defaults; callers change the shadow or alignment on the
// returned copy.
TextDraw textIn(ScreenRect r, float px, glm::vec4 color, TextAlignment a = TextAlignment::MiddleCenter,
                bool bold = false) {
    TextDraw d;
    d.rect = r;
    d.px = px;
    d.color = color;
    d.alignment = a;
    d.bold = bold;
    return d;
}

SpriteDraw sd(ScreenRect r, glm::vec4 c) {
    SpriteDraw d;
    d.rect = r;
    d.color = c;
    return d;
}

}  // namespace

Overlays::Overlays() = default;

// The callbacks set by install() capture this object, so they have to be taken down before it
// goes.
Overlays::~Overlays() {
    uninstall();
}

// A second call does nothing until uninstall(), so the first call's choice of interactive stands.
// Without interactive, the ad viewer and consent are left alone, but links, shares, toasts and
// banners are still shown.
void Overlays::install(bool interactive) {
    if (installed_) return;
    installed_ = true;
    interactive_ = interactive;
    if (interactive) {
        sdk::setAdViewer([this](const sdk::AdShowing& ad, std::function<void(sdk::ViewerChoice)> finish) {
            showAd(ad, std::move(finish));
        });
        consent_ = std::make_unique<sdk::HeldConsent>();
    }
    App& a = app();
    a.onOpenURL = [this](const std::string& url) { notice("Would open in the browser: " + url); };
    a.onShare = [this](const std::string& text) {
        std::string line = text;  // the share text's lines on one card
        // A newline becomes a middle dot with a space on each side. The search resumes at the
        // replaced spot and ends because the replacement holds no newline itself.
        for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at))
            line.replace(at, 1, " \xC2\xB7 ");
        notice("Share sheet: \u201C" + line + "\u201D");
    };
    // Toasts raised before this point count as seen: with a count of 5 here, the first one shown
    // is log entry 5.
    toastsSeen_ = sdk::toastCount();
    toasts_.clear();
    notices_.clear();
}

void Overlays::uninstall() {
    if (!installed_) return;
    installed_ = false;
    // Ends an ad still on screen as Closed, however long it has run, so whoever asked for it still
    // gets an answer.
    if (ad_.active) finishAd(false);
    // Only an interactive install set the viewer, so a passive one must not clear a viewer that
    // something else put there.
    if (interactive_) {
        sdk::setAdViewer(nullptr);
        consent_.reset();
    }
    App& a = app();
    a.onOpenURL = nullptr;
    a.onShare = nullptr;
}

void Overlays::showAd(const sdk::AdShowing& ad, std::function<void(sdk::ViewerChoice)> finish) {
    if (ad_.active) finishAd(false);  // a new ad replaces the one on screen
    ad_.active = true;
    ad_.showing = ad;
    ad_.finish = std::move(finish);
    ad_.elapsed = 0.0;
    // For a rewarded ad this is the time needed to earn the reward. For an interstitial it equals
    // the wait before it may be closed, and the result does not depend on it.
    ad_.length =
        ad.format == sdk::AdShowing::Format::Interstitial ? kInterstitialCloseDelay : kRewardedSeconds;
}

void Overlays::finishAd(bool watched) {
    if (!ad_.active) return;
    ad_.active = false;
    // The callback is moved out and the state cleared before it is called. It may then show
    // another ad at once without that ad being wiped here, and a repeated finishAd() cannot call
    // it twice.
    auto finish = std::move(ad_.finish);
    ad_.finish = nullptr;
    if (finish) finish(watched ? sdk::ViewerChoice::Watched : sdk::ViewerChoice::Closed);
}

void Overlays::answerConsent() {
    if (consent_) consent_->answer();
}

// Keeps at most four notices: a fifth pushes out the oldest, even if it has time left.
void Overlays::notice(std::string text, double seconds) {
    if (notices_.size() >= 4) notices_.pop_front();
    notices_.push_back({std::move(text), seconds, false});
}

void Overlays::update(double dt) {
    if (ad_.active) ad_.elapsed += dt;
    // Toasts: only a change in the count reads the log (which copies it).
    const int count = sdk::toastCount();
    if (count != toastsSeen_) {
        const std::vector<std::string> log = sdk::toastLog();
        // Reads just the entries added since the last look: with 5 seen and 8 in the log, entries
        // 5, 6 and 7 are queued. If the log has become shorter, nothing is queued and the seen
        // mark moves back to its size.
        for (int i = std::max(0, toastsSeen_); i < static_cast<int>(log.size()); ++i)
            toasts_.push_back({log[static_cast<std::size_t>(i)], 2.5, true});
        toastsSeen_ = static_cast<int>(log.size());
        while (toasts_.size() > 3) toasts_.pop_front();
    }
    // Only the front toast loses time, so those behind it wait with their full 2.5 seconds and are
    // shown in turn.
    if (!toasts_.empty() && (toasts_.front().left -= dt) <= 0.0) toasts_.pop_front();
    // Unlike toasts, notices all run down together. Removal looks only at the front, which suits
    // notices of equal duration because they expire in the order they came.
    for (Note& n : notices_) n.left -= dt;
    while (!notices_.empty() && notices_.front().left <= 0.0) notices_.pop_front();
    // Banners change rarely; a few looks a second are plenty. The list and the
    // labels keep their storage, so a steady frame allocates nothing here.
    bannerPoll_ -= dt;
    if (bannerPoll_ <= 0.0) {
        sdk::liveBanners(banners_);
        // Labels are matched to banners by index, and drawBanners() relies on that, so both lists
        // must be refreshed in the same step.
        bannerLabels_.resize(banners_.size());
        for (std::size_t i = 0; i < banners_.size(); ++i)
            bannerLabels_[i].assign("Simulated ad \xC2\xB7 ").append(banners_[i].name);
        bannerPoll_ = 0.25;
    }
}

// ---- layout ---------------------------------------------------------------------------

ScreenRect Overlays::closeButton(int w, int h, float s) const {
    // y grows upwards, so this is the top right corner. At 1280 x 720 (s = 1) the button is 64
    // wide and starts at x = 1192, y = 632.
    const float size = 64.f * s;
    return {w - size - 24.f * s, h - size - 24.f * s, size, size};
}

// Index 0 is the right-hand button and any other the left. At 1280 x 720 they span x = 655 to 905
// and 375 to 625, a gap of 30, and both start at y = 170.
ScreenRect Overlays::consentButton(int w, int h, float s, int which) const {
    const float bw = 250.f * s, bh = 62.f * s;
    const float cx = w * 0.5f + (which == 0 ? 140.f : -140.f) * s;
    return {cx - bw / 2, h * 0.5f - 190.f * s, bw, bh};
}

// Returns true when an overlay takes the press, even if it hits no button, so the caller can keep
// it from what lies beneath. The consent form is tested first because it is drawn over the ad.
bool Overlays::pointerDown(glm::vec2 p) {
    const float s = std::min(lastW_ / 1280.f, lastH_ / 720.f);
    if (consentUp()) {
        pressedConsent_ = -1;
        for (int i = 0; i < 2; ++i)
            if (consentButton(lastW_, lastH_, s, i).contains(p)) pressedConsent_ = i;
        return true;
    }
    if (ad_.active) {
        // A rewarded ad can be closed at any moment, at the cost of the reward; an interstitial
        // ignores presses until its delay is over, which is also when drawAd() first shows the
        // button.
        const bool canClose = ad_.showing.format != sdk::AdShowing::Format::Interstitial ||
                              ad_.elapsed >= kInterstitialCloseDelay;
        pressedClose_ = canClose && closeButton(lastW_, lastH_, s).contains(p);
        return true;
    }
    return false;
}

void Overlays::pointerUp(glm::vec2 p) {
    const float s = std::min(lastW_ / 1280.f, lastH_ / 720.f);
    if (consentUp()) {
        // The release must land on the same button as the press, so sliding off cancels it.
        if (pressedConsent_ >= 0 && consentButton(lastW_, lastH_, s, pressedConsent_).contains(p))
            answerConsent();
        pressedConsent_ = -1;
        return;
    }
    if (ad_.active && pressedClose_ && closeButton(lastW_, lastH_, s).contains(p)) {
        // An interstitial closed is an interstitial seen; a video pays only when watched to the end.
        const bool interstitial = ad_.showing.format == sdk::AdShowing::Format::Interstitial;
        finishAd(interstitial || ad_.elapsed >= ad_.length);
    }
    pressedClose_ = false;
}

// Returns true when the key was used up. That includes an interstitial still within its delay,
// which swallows the key and stays open. A rewarded ad left early this way ends as Closed.
bool Overlays::back() {
    if (consentUp()) {
        answerConsent();
        return true;
    }
    if (ad_.active) {
        const bool interstitial = ad_.showing.format == sdk::AdShowing::Format::Interstitial;
        if (interstitial && ad_.elapsed < kInterstitialCloseDelay) return true;
        finishAd(interstitial || ad_.elapsed >= ad_.length);
        return true;
    }
    return false;
}

// ---- drawing ----------------------------------------------------------------------------

void Overlays::draw(UiPainter& p, int w, int h) {
    // Kept for the pointer handlers, which get no size of their own and must lay out the buttons
    // exactly as drawn here.
    lastW_ = w;
    lastH_ = h;
    const float s = std::min(w / 1280.f, h / 720.f);
    drawBanners(p, w, h, 1.5f * std::fmin(w / 1280.f, h / 720.f));
    if (ad_.active) drawAd(p, w, h, s);
    if (consentUp()) drawConsent(p, w, h, s);
    drawNotes(p, w, h, s);
}

void Overlays::drawBanners(UiPainter& p, int w, int h, float dp) {
    for (const sdk::BannerInfo& b : banners_) {
        // Skipping a banner here does not shift the labels, since the index below comes from the
        // banner's place in the list and not from a running count.
        if (!b.loaded || b.hidden) continue;
        const sdk::BannerRect at = sdk::bannerRect(b, w, h);
        const ScreenRect r{at.x, at.y, at.w, at.h};
        const bool tall = b.size.height >= 200;  // the medium rectangle
        p.rect(r, glm::vec4(0.97f, 0.97f, 0.95f, 1.f));
        p.rect({r.x, r.y, r.w, std::max(1.f, dp * 0.7f)}, glm::vec4(0.f, 0.f, 0.f, 0.3f));
        const float pad = 6.f * dp;
        // A wide banner's icon fills its height less the padding: 75 high at dp = 1.5 gives a pad
        // of 9 and an icon of 57.
        const float icon = tall ? std::min(r.w * 0.3f, 90.f * dp) : r.h - 2.f * pad;
        const ScreenRect iconRect =
            tall ? ScreenRect{r.x + (r.w - icon) / 2, r.y + r.h - icon - 34.f * dp, icon, icon}
                 : ScreenRect{r.x + pad, r.y + pad, icon, icon};
        p.panel(iconRect, glm::vec4(0.1f, 0.12f, 0.16f, 1.f), dp * 0.5f);
        SpriteDraw coin =
            sd({iconRect.x + icon * 0.15f, iconRect.y + icon * 0.15f, icon * 0.7f, icon * 0.7f}, kWhite);
        p.sprite(p.sprites().byKey("reticle"), sd(coin.rect, glm::vec4(1.f, 0.75f, 0.2f, 1.f)));
        // Zero for the tall layout, whose button sits below the text and takes no width from it.
        // In the wide layout the four pads go left of the icon, on both sides of the text and
        // right of the button.
        const float button = tall ? 0.f : std::min(70.f * dp, r.w * 0.22f);
        ScreenRect textRect =
            tall ? ScreenRect{r.x + pad, r.y + 40.f * dp, r.w - 2 * pad, iconRect.y - r.y - 44.f * dp}
                 : ScreenRect{iconRect.x + icon + pad, r.y, r.w - icon - button - 4 * pad, r.h};
        TextDraw t = textIn({textRect.x, textRect.y + textRect.h * 0.45f, textRect.w, textRect.h * 0.5f},
                            std::min(r.h * 0.28f, 15.f * dp), kInk, TextAlignment::MiddleLeft, true);
        if (tall) t.alignment = TextAlignment::MiddleCenter;
        t.shadow = false;
        p.text("Vantorax Pro \xC2\xB7 Marksman Pack", t);
        TextDraw sub = textIn({textRect.x, textRect.y + textRect.h * 0.08f, textRect.w, textRect.h * 0.4f},
                              std::min(r.h * 0.2f, 11.f * dp), glm::vec4(0.35f, 0.37f, 0.4f, 1.f),
                              tall ? TextAlignment::MiddleCenter : TextAlignment::MiddleLeft);
        sub.shadow = false;
        // The pointer difference gives the index of b, which works only because the loop takes
        // banners by reference from contiguous storage.
        p.text(bannerLabels_[static_cast<std::size_t>(&b - banners_.data())], sub);
        const ScreenRect open =
            tall ? ScreenRect{r.x + r.w * 0.25f, r.y + 8.f * dp, r.w * 0.5f, 26.f * dp}
                 : ScreenRect{r.x + r.w - button - pad, r.y + r.h * 0.25f, button, r.h * 0.5f};
        p.sprite(p.sprites().byKey("pill"), sd(open, glm::vec4(0.16f, 0.45f, 0.9f, 1.f)));
        TextDraw o = textIn(open, open.h * 0.5f, kWhite, TextAlignment::MiddleCenter, true);
        o.shadow = false;
        p.text("OPEN", o);
        const float tag = std::min(r.h * 0.25f, 12.f * dp);
        const ScreenRect tagRect{r.x + r.w - tag * 1.7f, r.y + r.h - tag, tag * 1.7f, tag};
        p.rect(tagRect, kAccent);
        TextDraw ad = textIn(tagRect, tag * 0.8f, kInk, TextAlignment::MiddleCenter, true);
        ad.shadow = false;
        p.text("Ad", ad);
    }
}

void Overlays::drawAd(UiPainter& p, int w, int h, float s) {
    const bool interstitial = ad_.showing.format == sdk::AdShowing::Format::Interstitial;
    const ScreenRect all{0.f, 0.f, static_cast<float>(w), static_cast<float>(h)};
    p.rect(all, glm::vec4(0.03f, 0.04f, 0.07f, 1.f));
    SpriteDraw glow;
    glow.rect = {w * 0.5f - 520.f * s, h * 0.5f - 300.f * s, 1040.f * s, 600.f * s};
    glow.color = interstitial ? glm::vec4(0.2f, 0.35f, 0.7f, 0.5f) : glm::vec4(0.7f, 0.45f, 0.1f, 0.5f);
    p.sprite(p.sprites().byKey("circle"), glow);
    SpriteDraw vig;
    vig.rect = all;
    p.sprite(p.sprites().byKey("vignette"), vig);

    // A made-up advert: the game's own promotion.
    SpriteDraw gun;
    gun.rect = {w * 0.5f - 300.f * s, h * 0.5f - 40.f * s, 600.f * s, 300.f * s};
    p.sprite(p.sprites().byKey(interstitial ? "gun3" : "gun5"), gun);
    p.text(interstitial ? "MARKSMAN PACK" : "WATCH TO EARN YOUR REWARD",
           textIn({0.f, h * 0.5f - 110.f * s, static_cast<float>(w), 70.f * s}, 52.f * s, kWhite,
                  TextAlignment::MiddleCenter, true));
    p.text(interstitial ? "New rifles, new missions. Tap to learn more." : "Stay until the timer ends.",
           textIn({0.f, h * 0.5f - 170.f * s, static_cast<float>(w), 40.f * s}, 26.f * s, kMuted));

    // Tag and ad unit, top left.
    const ScreenRect tag{24.f * s, h - 64.f * s, 250.f * s, 40.f * s};
    p.panel(tag, glm::vec4(1.f, 1.f, 1.f, 0.12f), s);
    const char* kind = interstitial ? "SIMULATED AD \xC2\xB7 INTERSTITIAL" : "SIMULATED AD \xC2\xB7 REWARDED";
    p.text(kind, textIn(tag, 16.f * s, kAccent, TextAlignment::MiddleCenter, true));
    TextDraw unit =
        textIn({24.f * s, h - 96.f * s, 600.f * s, 26.f * s}, 15.f * s, kMuted, TextAlignment::MiddleLeft);
    p.text(ad_.showing.adUnitId, unit);

    const ScreenRect close = closeButton(w, h, s);
    if (interstitial) {
        // Until the delay is over nothing is drawn in the corner, matching pointerDown(), which
        // refuses the press for the same time.
        if (ad_.elapsed >= kInterstitialCloseDelay) {
            p.sprite(p.sprites().byKey("circle"),
                     sd(close, glm::vec4(1.f, 1.f, 1.f, pressedClose_ ? 0.5f : 0.9f)));
            SpriteDraw x =
                sd({close.x + close.w * 0.28f, close.y + close.h * 0.28f, close.w * 0.44f, close.h * 0.44f},
                   kInk);
            p.sprite(p.sprites().byKey("close"), x);
        }
        return;
    }
    // Rewarded: countdown ring, then the close button; a progress bar at the bottom.
    const double left = std::max(0.0, ad_.length - ad_.elapsed);
    // Capped at 1 because elapsed keeps growing while the finished ad waits to be closed.
    const float progress = static_cast<float>(std::min(1.0, ad_.elapsed / ad_.length));
    p.rect({0.f, 0.f, static_cast<float>(w), 8.f * s}, glm::vec4(1.f, 1.f, 1.f, 0.15f));
    p.rect({0.f, 0.f, w * progress, 8.f * s}, kAccent);
    SpriteDraw ring = sd(close, glm::vec4(1.f, 1.f, 1.f, 0.25f));
    p.sprite(p.sprites().byKey("ring"), ring);
    ring.color = left > 0.0 ? kAccent : kGood;
    ring.fill = FillMethod::Radial360;
    ring.fillOrigin = 2;
    ring.fillAmount = progress;
    p.sprite(p.sprites().byKey("ring"), ring);
    if (left > 0.0) {
        char buf[16];
        // Rounds up, so 4.2 seconds left reads 5 and the count never shows 0 before the reward is
        // earned.
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::ceil(left)));
        p.text(buf, textIn(close, 28.f * s, kWhite, TextAlignment::MiddleCenter, true));
        char line[96];
        std::snprintf(line, sizeof line, "Reward in %s s \xC2\xB7 closing now forfeits it", buf);
        p.text(line, textIn({close.x - 520.f * s, close.y, 500.f * s, close.h}, 18.f * s, kMuted,
                            TextAlignment::MiddleRight));
    } else {
        SpriteDraw x = sd(
            {close.x + close.w * 0.28f, close.y + close.h * 0.28f, close.w * 0.44f, close.h * 0.44f}, kWhite);
        p.sprite(p.sprites().byKey("close"), x);
        p.text("Reward earned \xE2\x9C\x93  Close the ad to collect",
               textIn({close.x - 520.f * s, close.y, 500.f * s, close.h}, 20.f * s, kGood,
                      TextAlignment::MiddleRight, true));
    }
}

void Overlays::drawConsent(UiPainter& p, int w, int h, float s) {
    p.rect({0.f, 0.f, static_cast<float>(w), static_cast<float>(h)}, glm::vec4(0.f, 0.f, 0.f, 0.65f));
    const ScreenRect box{w * 0.5f - 360.f * s, h * 0.5f - 230.f * s, 720.f * s, 460.f * s};
    p.panel(box, glm::vec4(0.97f, 0.97f, 0.96f, 1.f), s);
    TextDraw title = textIn({box.x, box.y + box.h - 90.f * s, box.w, 60.f * s}, 34.f * s, kInk,
                            TextAlignment::MiddleCenter, true);
    title.shadow = false;
    p.text("Vantorax asks for your consent", title);
    TextDraw body = textIn({box.x + 50.f * s, box.y + 130.f * s, box.w - 100.f * s, 220.f * s}, 21.f * s,
                           glm::vec4(0.2f, 0.22f, 0.26f, 1.f), TextAlignment::MiddleCenter);
    body.shadow = false;
    p.text(
        "We and our partners use data to show you personalised ads and to measure them. "
        "You can change your choice at any time in the privacy settings.\n\n(Simulated consent form)",
        body);
    const char* labels[2] = {"Consent", "Do not consent"};
    for (int i = 0; i < 2; ++i) {
        const ScreenRect b = consentButton(w, h, s, i);
        SpriteDraw d =
            sd(b, i == 0 ? glm::vec4(0.16f, 0.4f, 0.85f, 1.f) : glm::vec4(0.86f, 0.87f, 0.9f, 1.f));
        // Darkens the held button by a fifth and leaves its alpha alone.
        if (pressedConsent_ == i) d.color *= glm::vec4(0.8f, 0.8f, 0.8f, 1.f);
        d.scale = s;
        p.sprite(p.sprites().byKey("button"), d);
        TextDraw t = textIn(b, 22.f * s, i == 0 ? kWhite : kInk, TextAlignment::MiddleCenter, true);
        // Only the white label on the blue button gets a shadow; the dark one on pale grey goes
        // without.
        t.shadow = i == 0;
        p.text(labels[i], t);
    }
}

void Overlays::drawNotes(UiPainter& p, int w, int h, float s) {
    // Toasts: one at a time near the bottom, as the phone shows them.
    if (!toasts_.empty()) {
        const Note& t = toasts_.front();
        // Fades over the last 0.3 seconds: 0.15 left gives an alpha of 0.5, and anything above 0.3
        // is clamped to 1.
        const float alpha = static_cast<float>(std::clamp(t.left / 0.3, 0.0, 1.0));
        const float px = 22.f * s;
        // Fits the measured text plus margins, but never takes more than 80% of the screen's
        // width.
        const float tw = std::min(p.font().measure(t.text, px) + 60.f * s, w * 0.8f);
        const ScreenRect r{(w - tw) * 0.5f, 90.f * s, tw, 56.f * s};
        SpriteDraw d = sd(r, glm::vec4(0.16f, 0.16f, 0.17f, 0.92f * alpha));
        p.sprite(p.sprites().byKey("pill"), d);
        p.text(t.text,
               textIn({r.x + 24.f * s, r.y, r.w - 48.f * s, r.h}, px, glm::vec4(1.f, 1.f, 1.f, alpha)));
    }
    // Notices: one-line cards stacked down from just under the top banner's
    // place, above the menus' logo and the HUD's panels.
    float y = h - 82.f * s;
    for (const Note& n : notices_) {
        const float alpha = static_cast<float>(std::clamp(n.left / 0.4, 0.0, 1.0));
        const float px = 20.f * s;
        const float tw = std::min(p.font().measure(n.text, px) + 70.f * s, w * 0.9f);
        const ScreenRect r{(w - tw) * 0.5f, y - 52.f * s, tw, 52.f * s};
        p.panel(r, glm::vec4(kCard.r, kCard.g, kCard.b, kCard.a * alpha), s);
        p.rect({r.x + 10.f * s, r.y + 12.f * s, 5.f * s, r.h - 24.f * s},
               glm::vec4(kAccent.r, kAccent.g, kAccent.b, alpha));
        p.text(n.text,
               textIn({r.x + 26.f * s, r.y, r.w - 40.f * s, r.h}, px, glm::vec4(1.f, 1.f, 1.f, alpha)));
        // Cards are 52 high, so a step of 62 leaves a gap of 10. At 1280 x 720 the first spans y =
        // 586 to 638 and the second 524 to 576.
        y -= 62.f * s;
    }
}

}  // namespace vx::shell
