// The desktop shell's pictures: the UI drawing (panels, fills, rotation, text,
// pressed buttons, clipped lists), the 3D renderer (sky, shadows that follow
// the quality, field of view, every procedural mesh), the ad overlay's reward
// rule, and the real binary rendering the game's screens offscreen. Pictures
// of the binary's screens are kept under the build directory's screenshots/.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <glm/gtc/quaternion.hpp>

#include "RunCommand.h"
#include "app/AudioDevice.h"
#include "app/Gl.h"
#include "app/InputBridge.h"
#include "app/Overlays.h"
#include "app/ShellOptions.h"
#include "app/ShellRenderer.h"
#include "app/ShellWindow.h"
#include "console/Console.h"
#include "platform/engine/Animator.h"
#include "platform/engine/App.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Render.h"
#include "platform/engine/UI.h"
#include "platform/fps/DamageReceiver.h"
#include "platform/fps/DeathFall.h"
#include "platform/fps/PauseControl.h"
#include "platform/fps/TouchButton.h"
#include "platform/sdk/SimState.h"
#include "scenes/GameRuntime.h"
#include "scenes/GunContent.h"
#include "scenes/GunModel.h"
#include "scenes/SceneBuilder.h"
#include "weapons/ScopeZoomHandler.h"

namespace vx::shell {
namespace {

// A canvas offset (cx, cy) from the centre lands at pixel (320 + cx / 2, 180 + cy / 2), so {-400,
// 200} is (120, 280). The pixel numbers in the tests below come from this, and changing the size
// moves all of them.
constexpr int kW = 640, kH = 360;  // the canvas scale is 0.5 here

// Channels are ints rather than bytes, so differences and weighted sums in the colour tests
// neither wrap nor need casts.
struct Rgb {
    int r, g, b;
};

// An RGBA picture of 8 bits a channel, with its rows stored top first as the PNG functions expect.
// Reading goes through at(), which turns the rows round so that tests can use the engine's
// bottom-left coordinates.
class Picture {
public:
    Picture() = default;
    Picture(int w, int h, std::vector<unsigned char> px) : w_(w), h_(h), px_(std::move(px)) {}
    // Returns false when the file cannot be read or decoded, and the pixels held before are then
    // left as they were. Asking for 4 channels gives every file the same layout, whatever it was
    // saved with.
    bool load(const std::string& path) {
        int n = 0;
        unsigned char* d = stbi_load(path.c_str(), &w_, &h_, &n, 4);
        if (!d) return false;
        // The pixels are copied because stb's buffer has to be given back with its own free call.
        // The cast comes first so that the whole product is computed as size_t.
        px_.assign(d, d + static_cast<std::size_t>(w_) * h_ * 4);
        stbi_image_free(d);
        return true;
    }
    // The last argument is the stride in bytes: rows are packed, four bytes to a pixel.
    void save(const std::string& path) const { stbi_write_png(path.c_str(), w_, h_, 4, px_.data(), w_ * 4); }
    int width() const { return w_; }
    int height() const { return h_; }
    // x from the left, y from the BOTTOM (the engine's screen convention).
    Rgb at(int x, int y) const {
        // Row y from the bottom is stored row h - 1 - y: in a 360 pixel high picture y = 0 reads
        // row 359. There is no range check, so callers must keep x below the width and y below the
        // height, both from 0.
        const std::size_t i = (static_cast<std::size_t>(h_ - 1 - y) * w_ + x) * 4;
        return {px_[i], px_[i + 1], px_[i + 2]};
    }
    // Fraction of the pixels in a rect (bottom-left origin) that pass `pred`.
    template <class P>
    double fraction(int x0, int y0, int x1, int y1, P pred) const {
        // The rect is half open: x1 and y1 are not sampled, so (0, 0, kW, kH) is exactly the whole
        // picture. The inner loop's own step counts the pixels.
        int hit = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all) hit += pred(at(x, y)) ? 1 : 0;
        // An empty or inverted rect samples nothing and gives 0 instead of dividing by zero. An
        // expectation of "none" therefore also holds for an empty rect, while an expectation of
        // "more than" fails.
        return all ? static_cast<double>(hit) / all : 0.0;
    }
    // Spread of brightness and the number of distinct (5-bit) colours.
    void variety(double& stddev, int& colours) const {
        // Collects the sum and the sum of squares in one pass, from which the variance follows as
        // the mean of squares less the square of the mean. Needs a picture with pixels, as both
        // are divided by their count.
        double sum = 0, sq = 0;
        // One flag for each colour at 5 bits a channel, 32 x 32 x 32 = 32768 of them. Dropping the
        // low three bits keeps slight shading noise from counting as many colours.
        std::vector<bool> seen(1 << 15);
        colours = 0;
        const std::size_t n = static_cast<std::size_t>(w_) * h_;
        for (std::size_t i = 0; i < n; ++i) {
            const double l = 0.3 * px_[i * 4] + 0.59 * px_[i * 4 + 1] + 0.11 * px_[i * 4 + 2];
            sum += l;
            sq += l * l;
            // Red takes bits 10 to 14, green 5 to 9 and blue 0 to 4, so pure red (255, 0, 0)
            // becomes 31 << 10 = 31744, always inside the table.
            const int key = (px_[i * 4] >> 3) << 10 | (px_[i * 4 + 1] >> 3) << 5 | (px_[i * 4 + 2] >> 3);
            if (!seen[key]) seen[key] = true, ++colours;
        }
        const double mean = sum / n;
        // Rounding can leave a flat picture's variance a hair below zero, and the square root of
        // that would be NaN. Clamping makes it 0.
        stddev = std::sqrt(std::max(0.0, sq / n - mean * mean));
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<unsigned char> px_;
};

// Compares channel by channel with an inclusive tolerance: at 40, (255, 0, 0) matches (215, 40,
// 40) but not (214, 0, 0). Tests pass a smaller tolerance where two drawings should agree almost
// exactly.
bool near(Rgb a, Rgb b, int tol = 40) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
// Integer brightness from 0 to 255. The weights add up to 100, so white stays 255, while pure
// green gives 150, red 76 and blue 28.
int luma(Rgb c) {
    return (c.r * 30 + c.g * 59 + c.b * 11) / 100;
}

// The suite runs once per context kind: VX_TEST_GL=es draws on OpenGL ES 3.0
// (ctest's "gles." entries), else on desktop OpenGL 3.3 core.
bool onGles() {
    // The null test must come first, because a string_view cannot be made from a null pointer.
    const char* kind = std::getenv("VX_TEST_GL");
    return kind && std::string_view(kind) == "es";
}

// Pictures of an ES run go beside the others, in screenshots/gles/.
std::filesystem::path shotDir() {
    // The folder is derived from the path of the binary under test, so in-process tests and binary
    // runs write to the same place. It is created on each call, which does nothing when it already
    // exists.
    std::filesystem::path dir = std::filesystem::path(VX_BINARY).parent_path() / "screenshots";
    if (onGles()) dir /= "gles";
    std::filesystem::create_directories(dir);
    return dir;
}

// Keeps a test's picture beside the screens of the binary, for people to look at.
void keep(const Picture& p, const std::string& name) {
    // The "unit-" prefix keeps these names apart from the screenshots that the binary's own
    // scripts write into the same folder.
    p.save((shotDir() / ("unit-" + name + ".png")).string());
}

// ---- in-process rendering ----------------------------------------------------------

class ShellRenderTest : public ::testing::Test {
protected:
    // Creates one window and one renderer for a whole suite; the tests share them and differ in
    // their runtime. Failures are stored in setupError_, and SetUp then fails each test with that
    // text. The derived fixtures inherit this function and use the same static members in turn.
    static void SetUpTestSuite() {
        // The hint applies only when the environment names no driver, so a run can still pick one.
        // It has to be set before the window is created, because SDL reads it when its video part
        // starts.
        if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        window_ = new ShellWindow;
        std::string error;
        ShellOptions o;
        o.vsync = false;
        o.gles = onGles();
        // On failure renderer_ stays null, which the teardown allows for.
        if (!window_->create(o, kW, kH, false, error)) {
            setupError_ = error;
            return;
        }
        // Getting a context is not enough: if the driver gave another kind than asked for, an ES
        // run would pass while testing the desktop path.
        if (glKind() != (o.gles ? GlKind::Es30 : GlKind::Core33))
            setupError_ = std::string("drawing on ") + glKindName(glKind()) + ", " + window_->contextInfo();
        renderer_ = new ShellRenderer;
        if (!renderer_->init(error)) setupError_ = error;
    }
    static void TearDownTestSuite() {
        // The renderer is shut down while the window, and with it the GL context, still exists.
        // Only then may the window go, and SDL last of all.
        if (renderer_) renderer_->shutdown();
        delete renderer_;
        delete window_;
        // The pointers are cleared because the suite of a derived fixture can start after this one
        // and fills the same static members again.
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
    }
    // Gives each test a new runtime with an in-memory store and no built scenes, so what a test
    // sees is what it built, and no save data passes from one test to another.
    void SetUp() override {
        ASSERT_TRUE(setupError_.empty()) << setupError_;
        RuntimeOptions o;
        o.memoryStore = true;
        o.buildScenes = false;
        o.screenWidth = kW;
        o.screenHeight = kH;
        runtime_ = std::make_unique<GameRuntime>(o);
        // The assembly stays open after SetUp so that a test body can create objects at once.
        // draw() closes it for the frame and opens it again.
        engine().beginAssembly();
    }
    // Only the runtime goes here; the window and renderer stay for the next test. Changes to the
    // renderer's own settings therefore outlive a test unless the test puts them back.
    void TearDown() override { runtime_.reset(); }

    Engine& engine() { return runtime_->engine(); }
    // Closes the assembly, runs a frame and draws it.
    Picture draw() {
        // The order matters: what the test has built takes part in the frame only after the
        // assembly is closed, and the test must be able to build further once this returns.
        engine().endAssembly();
        runtime_->frame();
        engine().beginAssembly();
        return redraw();
    }
    // Draws the same state again, without a frame.
    Picture redraw() {
        // No engine frame runs here, so animation and input stand still. Two calls in a row show
        // the same state, which the comparisons of kept or rebuilt drawings depend on.
        renderer_->draw(engine(), nullptr, kW, kH, 0.0);
        std::vector<unsigned char> px;
        // The pixels are read back at the drawn size, so a Picture's coordinates are the engine's
        // screen coordinates one to one.
        renderer_->readPixels(kW, kH, px);
        return Picture(kW, kH, std::move(px));
    }

    // Static because the suite-level setup runs without a test object, and inline so that the
    // members can be initialised in the class.
    static inline ShellWindow* window_ = nullptr;
    static inline ShellRenderer* renderer_ = nullptr;
    static inline std::string setupError_;
    std::unique_ptr<GameRuntime> runtime_;
};

const Rgb kBackdrop{10, 13, 18};  // the clear colour without a camera

TEST_F(ShellRenderTest, ImagesFillsAndRotationLandWhereTheLayoutPutsThem) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    // Canvas units at 1280 x 720; this screen is half that.
    makeImage(canvas, "Red", anchor::Center, {-400.f, 200.f}, {200.f, 100.f}, {1.f, 0.f, 0.f, 1.f});
    // Centred at pixel (320, 280) and 100 x 50 pixels large, so it covers x 270 to 370. Half
    // filled it ends at 320: the probe at 285 must be green and the one at 355 must show the
    // backdrop.
    Image* h = makeImage(canvas, "Horizontal", anchor::Center, {0.f, 200.f}, {200.f, 100.f},
                         {0.f, 1.f, 0.f, 1.f}, "white");
    h->fillMethod = FillMethod::Horizontal;
    h->setFillAmount(0.5f);
    // Centred at pixel (520, 280), covering x 470 to 570 and y 255 to 305. The probes sit in three
    // of its quadrants, and only the one at the top right may be blue.
    Image* r = makeImage(canvas, "Radial", anchor::Center, {400.f, 200.f}, {200.f, 100.f},
                         {0.f, 0.f, 1.f, 1.f}, "white");
    r->fillMethod = FillMethod::Radial360;
    r->fillOrigin = 2;  // from the top, clockwise: a quarter is the top-right quadrant
    r->setFillAmount(0.25f);
    // Centred at pixel (120, 105), covering y 80 to 130. A half fill grows from the bottom to 105,
    // so y = 90 is yellow and y = 120 is not.
    Image* v = makeImage(canvas, "Vertical", anchor::Center, {-400.f, -150.f}, {200.f, 100.f},
                         {1.f, 1.f, 0.f, 1.f}, "white");
    v->fillMethod = FillMethod::Vertical;
    v->setFillAmount(0.5f);
    // Covers x 470 to 570. Without a limit a fill of 1.6 would reach 470 + 160 = 630, which the
    // probe at 575 would catch, while the one at 565 shows that the fill still reaches the end.
    Image* overfull = makeImage(canvas, "Overfull", anchor::Center, {400.f, -150.f}, {200.f, 100.f},
                                {0.f, 1.f, 1.f, 1.f}, "white");
    overfull->fillMethod = FillMethod::Horizontal;
    overfull->setFillAmount(1.6f);  // drawn as full, not wider
    // A flat bar of 100 x 10 pixels round (320, 105). Turned upright it covers y 55 to 155, so
    // (320, 140) is inside it and (360, 105), inside the unturned bar, is now empty.
    Image* bar = makeImage(canvas, "Turned", anchor::Center, {0.f, -150.f}, {200.f, 20.f},
                           {1.f, 0.f, 1.f, 1.f}, "white");
    bar->transform().setRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 0.f, 1.f)));

    const Picture p = draw();
    keep(p, "widgets");
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0}, cyan{0, 255, 255},
        magenta{255, 0, 255};
    // Pairs of points on either side of an expected edge: a fill that is too long, too short or
    // mirrored makes at least one of them show the wrong colour.
    struct Probe {
        const char* what;
        int x, y;
        Rgb want;
    } probes[] = {
        {"panel centre", 120, 280, red},
        {"beside the panel", 180, 280, kBackdrop},
        {"filled half", 285, 280, green},
        {"empty half", 355, 280, kBackdrop},
        {"radial: top right", 545, 292, blue},
        {"radial: top left", 495, 292, kBackdrop},
        {"radial: bottom right", 545, 268, kBackdrop},
        {"vertical: bottom", 120, 90, yellow},
        {"vertical: top", 120, 120, kBackdrop},
        {"overfill: right end", 565, 105, cyan},
        {"overfill: past the rect", 575, 105, kBackdrop},
        {"turned bar: above", 320, 140, magenta},
        {"turned bar: old end", 360, 105, kBackdrop},
    };
    // All probes use the default tolerance of 40. The points lie several pixels from the edges
    // they test, so softened edges do not decide the result.
    for (const Probe& pr : probes) {
        const Rgb got = p.at(pr.x, pr.y);
        EXPECT_TRUE(near(got, pr.want))
            << pr.what << " at " << pr.x << "," << pr.y << ": got " << got.r << "," << got.g << "," << got.b;
    }
}

TEST_F(ShellRenderTest, TextIsDrawnInsideItsRectAndBoldIsHeavier) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    // Both labels have the same string, size and rect size, so a difference in lit pixels can come
    // only from the weight.
    Text* regular = makeText(canvas, "Regular", "HELLO", anchor::Center, {0.f, 150.f}, {400.f, 100.f}, 48);
    Text* bold = makeText(canvas, "Bold", "HELLO", anchor::Center, {0.f, -150.f}, {400.f, 100.f}, 48);
    bold->bold = true;
    (void)regular;
    const Picture p = draw();
    // Counts clearly lit pixels only; the dim fringe of smoothed glyph edges falls below 180.
    auto bright = [](Rgb c) { return luma(c) > 180; };
    // Screen rects: 200 x 50 centred at (320, 255) and (320, 105).
    const double inRegular = p.fraction(220, 230, 420, 280, bright);
    const double inBold = p.fraction(220, 80, 420, 130, bright);
    EXPECT_GT(inRegular, 0.015);
    // Bold is judged relative to the regular label, by at least a tenth more lit pixels, so the
    // test does not depend on the exact shapes of the font.
    EXPECT_GT(inBold, inRegular * 1.1);
    // The three empty regions keep 5 pixels clear of the text rects. Comparing with exactly 0.0
    // works because a count of no hits gives exactly that.
    EXPECT_EQ(p.fraction(0, 285, kW, kH, bright), 0.0) << "text above its rect";
    EXPECT_EQ(p.fraction(0, 135, kW, 225, bright), 0.0) << "text between the rects";
    EXPECT_EQ(p.fraction(0, 230, 215, 280, bright), 0.0) << "text left of its rect";
}

TEST_F(ShellRenderTest, LongTextShrinksToStayInsideItsRect) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    // The 31 letters hold no space to break at, so wrapping cannot make them fit. In 150 pixels
    // each letter gets under 5 pixels of width, which only a smaller size can give.
    makeText(canvas, "Long", "UNBREAKABLEWORDTHATISFARTOOLONG", anchor::Center, {0.f, 0.f}, {300.f, 60.f},
             40);
    const Picture p = draw();
    // The bar is lower than for the large labels, since the strokes of small letters cover pixels
    // only in part and come out dimmer.
    auto bright = [](Rgb c) { return luma(c) > 150; };
    // The rect is 150 x 30 px around (320, 180).
    EXPECT_GT(p.fraction(245, 165, 395, 195, bright), 0.02);
    // Together with the first check this rules out both ways to fail: text that vanished instead
    // of shrinking, and text that spills past the rect's sides at 245 and 395.
    EXPECT_EQ(p.fraction(0, 0, 240, kH, bright), 0.0);
    EXPECT_EQ(p.fraction(400, 0, kW, kH, bright), 0.0);
}

// Blended layers are drawn in batches of one shader each: a layer may move
// past others it does not touch, never past one it covers or that covers it.
TEST_F(ShellRenderTest, BlendedLayersKeepTheirOrderWhereTheyOverlapAndShareDrawsWhereTheyDoNot) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    // Card i is centred at pixel 40 + 80 * i and is 70 wide, which leaves 10 pixels between
    // neighbours. No card touches another, so their order among themselves is free.
    for (int i = 0; i < 8; ++i) {
        Image* card = makeImage(canvas, "Card" + std::to_string(i), anchor::Center,
                                {-560.f + 160.f * i, 200.f}, {140.f, 80.f}, {0.2f, 0.3f, 0.5f, 0.8f});
        // The label is a child of its card and lies wholly over it, so it may share a draw with
        // other labels but must still come after its own card.
        makeText(&card->gameObject(), "Label" + std::to_string(i), "A", anchor::Center, {0.f, 0.f},
                 {140.f, 80.f}, 40);
    }
    // Half red over white text gives about (255, 128, 128), the pink looked for below. Over the
    // bare backdrop it gives only about (132, 6, 9).
    const glm::vec4 halfRed{1.f, 0.f, 0.f, 0.5f};
    // Left: a red veil over white text; right: white text over a red veil.
    makeText(canvas, "Under", "MMMM", anchor::Center, {-300.f, -150.f}, {300.f, 100.f}, 80);
    // The same two layers are made on both sides in opposite order. A batcher that sorted by kind
    // alone would get one side wrong.
    makeImage(canvas, "Veil", anchor::Center, {-300.f, -150.f}, {300.f, 100.f}, halfRed, "white");
    makeImage(canvas, "Backing", anchor::Center, {300.f, -150.f}, {300.f, 100.f}, halfRed, "white");
    makeText(canvas, "Over", "MMMM", anchor::Center, {300.f, -150.f}, {300.f, 100.f}, 80);
    const Picture p = draw();
    keep(p, "blended-order");
    // Twenty layers are made here: 8 cards, 8 labels, two large texts and two veils. At most five
    // draws are possible only if layers that do not touch are gathered together.
    EXPECT_LE(renderer_->uiStats().drawCalls, 5) << "cards and labels side by side share their draws";
    auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    // The green range tells veiled text from both of its neighbours: pure white has 255 and the
    // veil over the backdrop about 6.
    auto pink = [](Rgb c) { return c.r > 200 && c.g > 100 && c.g < 170; };
    // The left rect covers x 95 to 245 and y 80 to 130. No pixel there may stay white, and the
    // next check makes sure that the text was drawn at all.
    EXPECT_EQ(p.fraction(95, 80, 245, 130, white), 0.0) << "text showed through the veil over it";
    EXPECT_GT(p.fraction(95, 80, 245, 130, pink), 0.02) << "no text under the veil";
    EXPECT_GT(p.fraction(395, 80, 545, 130, white), 0.02) << "text under the veil it was drawn over";
    // A card of this colour at alpha 0.8 over the backdrop comes out near (43, 64, 106), well
    // inside these limits, while white label pixels fail the limit on red.
    auto cardBlue = [](Rgb c) { return c.b > 90 && c.r < 80; };
    auto labelWhite = [&](int i) {
        // The same mapping as the card's own position: i = 0 gives 40 and i = 7 gives 600. Both
        // the card and its label are sampled round this centre.
        const int cx = 320 + (-560 + 160 * i) / 2;
        return p.fraction(cx - 30, 260, cx + 30, 300, white);
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_GT(
            p.fraction(320 + (-560 + 160 * i) / 2 - 33, 262, 320 + (-560 + 160 * i) / 2 + 33, 298, cardBlue),
            0.4)
            << "card " << i;
        // Only a small part of the card is covered by one letter, so a low share is enough. A
        // label drawn before its card would be dimmed below the white limit and give nothing.
        EXPECT_GT(labelWhite(i), 0.008) << "label " << i << " is under its card";
    }
}

// A fading glow straight over a plain full-screen backdrop (a menu's
// background) is mixed into one opaque gradient; it reads as if blended.
TEST_F(ShellRenderTest, AGlowOverAFullScreenBackdropMixesAsIfBlended) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    // The glow's colour and alpha are both reused below to compute the expected pixels, so they
    // can be changed here without touching the checks.
    const glm::vec4 back{0.05f, 0.07f, 0.11f, 1.f}, glow{0.12f, 0.2f, 0.3f, 0.6f};
    makeImage(canvas, "Backdrop", anchor::Center, {0.f, 0.f}, {1280.f, 720.f}, back, "white");
    // In pixels the glow covers the upper half, y 180 to 360, across the full width. The backdrop
    // alone shows below it.
    makeImage(canvas, "Glow", anchor::Center, {0.f, 180.f}, {1280.f, 360.f}, glow, "gradient");
    const Picture p = draw();
    // The rows are one well below the glow, one just under its lower edge, several inside it and
    // the top row, so an offset of the gradient or a seam at the edge would show.
    for (const int y : {40, 178, 200, 270, 340, 359}) {
        // The glow's alpha runs from 0 at its bottom (180) to its own at the top.
        const float a = glow.a * std::clamp((y + 0.5f - 180.f) / 180.f, 0.f, 1.f);
        // The usual blend, source times alpha plus backdrop times the rest. At y = 270 the row's
        // centre is 270.5, so alpha is 0.6 * 90.5 / 180 = 0.302 and the pixel is about (18, 28,
        // 43).
        const glm::vec3 want = (glm::vec3(glow) * a + glm::vec3(back) * (1.f - a)) * 255.f;
        const Rgb w{static_cast<int>(std::lround(want.r)), static_cast<int>(std::lround(want.g)),
                    static_cast<int>(std::lround(want.b))};
        // Both sides and the middle are checked, since the gradient must run across the whole
        // width. The tolerance of 3 leaves room for rounding but not for a wrong alpha.
        for (const int x : {3, 320, 636})
            EXPECT_TRUE(near(p.at(x, y), w, 3))
                << "at " << x << "," << y << ": got " << p.at(x, y).r << "," << p.at(x, y).g << ","
                << p.at(x, y).b << ", want " << w.r << "," << w.g << "," << w.b;
    }
}

TEST_F(ShellRenderTest, PressedButtonDarkensUntilReleased) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    // The button covers x 245 to 395 and y 150 to 210. Its white face leaves the most room to see
    // a darker tint.
    makeButton(canvas, "Button", "", anchor::Center, {0.f, 0.f}, {300.f, 120.f}, {}, {1.f, 1.f, 1.f, 1.f});
    const int x = 290, y = 180;  // inside, off the label
    const int up = luma(draw().at(x, y));
    EventSystem& events = engine().service<EventSystem>();
    // Touch coordinates are screen pixels from the bottom left. The true result says the touch hit
    // something, without which the comparison below would mean nothing.
    ASSERT_TRUE(events.touchBegin(320.f, 180.f));
    // draw() runs a frame before the picture, which gives the button the chance to take its
    // pressed look.
    const int down = luma(draw().at(x, y));
    events.touchEnd();
    const int again = luma(draw().at(x, y));
    EXPECT_GT(up, 150);
    EXPECT_LT(down, up - 25);
    // Exact equality, because a released button must return to its first colour and not stay
    // slightly tinted.
    EXPECT_EQ(again, up);
}

TEST_F(ShellRenderTest, ScrolledListIsClippedToItsViewport) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    // Nothing on this object says that it clips. It takes that part as the parent of the content
    // that the scrollbar below points to.
    GameObject* port = makeUiObject(canvas, "Viewport", anchor::Center, {0.f, 0.f}, {300.f, 200.f});
    GameObject* content = makeUiObject(port, "Content", anchor::Center, {0.f, 0.f}, {300.f, 200.f});
    // An entry wider than the viewport: only its middle may show.
    makeImage(content, "Entry", anchor::Center, {0.f, 0.f}, {900.f, 60.f}, {0.f, 1.f, 0.f, 1.f});
    GameObject* barObj = makeUiObject(canvas, "Bar", anchor::Center, {0.f, -150.f}, {300.f, 20.f});
    auto* bar = barObj->addComponent<Scrollbar>();
    // This link ties the scrollbar to the list; without it the canvas would hold just nested rects
    // with no list among them.
    bar->content = content->getComponent<UIRect>();
    const Picture p = draw();
    const Rgb green{0, 255, 0};
    // Viewport: 150 x 100 px around (320, 180).
    EXPECT_TRUE(near(p.at(320, 180), green));
    EXPECT_TRUE(near(p.at(250, 180), green));
    // The entry is 450 pixels wide and would cover x 95 to 545, so both 230 and 410 lie inside it
    // but outside the viewport's 245 to 395. Only clipping can leave the backdrop there.
    EXPECT_TRUE(near(p.at(230, 180), kBackdrop)) << "left of the viewport";
    EXPECT_TRUE(near(p.at(410, 180), kBackdrop)) << "right of the viewport";
}

TEST_F(ShellRenderTest, TextureLimitLowersTheSpriteResolution) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    makeImage(canvas, "Coin", anchor::Center, {0.f, 0.f}, {600.f, 600.f}, {1.f, 1.f, 1.f, 1.f}, "coin");
    // Sharpness: how much neighbouring pixels differ across the coin.
    auto sharpness = [](const Picture& p) {
        // Adds up the brightness steps between horizontal neighbours over the coin, which covers x
        // 170 to 470 and y 30 to 330. A coarser texture stretched to the same size has softer
        // steps and a smaller sum.
        long sum = 0;
        for (int y = 40; y < 320; ++y)
            for (int x = 170; x < 470; ++x) sum += std::abs(luma(p.at(x, y)) - luma(p.at(x + 1, y)));
        return sum;
    };
    const long full = sharpness(draw());
    // Set after a first drawing at full size, so the renderer has to notice the change and replace
    // a sprite it has already made.
    app().quality.textureLimit = 3;
    const Picture low = draw();
    keep(low, "texture-limit-3");
    EXPECT_LT(sharpness(low), full * 0.8);
    app().quality.textureLimit = 0;
    // Equal to the last unit: lifting the limit must bring back the same sprite, not one scaled up
    // from the reduced copy.
    EXPECT_EQ(sharpness(draw()), full);
}

// A sunlit ground with a tower; the camera looks at the tower's shadow.
struct World {
    Camera* camera;
    Light* sun;
};
// The returned pointers refer to components of scene objects, so they are good for as long as the
// test's runtime. Tests that place their own objects pass false to get the ground without the
// tower.
World buildWorld(Engine& engine, bool tower = true) {
    using namespace scenes;
    // The slab is 1 thick with its centre at -0.5, so its upper face is at y = 0, and it reaches
    // 100 units from the origin to each side. Shadow and edge positions below count on both.
    makeGround(nullptr, "Ground", {0.f, -0.5f, 0.f}, {200.f, 1.f, 200.f}, {0.45f, 0.6f, 0.35f, 1.f});
    // Six high round y = 3, so it stands on the ground. With the sun 50 degrees up its shadow is 6
    // / tan 50 = 5 long and runs from its side at x = 1 to about x = 6.
    if (tower) makeBox(nullptr, "Tower", {0.f, 3.f, 0.f}, {2.f, 6.f, 2.f}, "box", {0.8f, 0.8f, 0.8f, 1.f});
    GameObject* sunObj = engine.createObject("Sun");
    sunObj->transform().setRotation(math::eulerToQuat({50.f, 90.f, 0.f}));  // light travels +X and down
    auto* sun = sunObj->addComponent<Light>();
    sun->lightType = LightType::Directional;
    sun->shadows = true;
    GameObject* camObj = engine.createObject("Camera");
    camObj->tag = "MainCamera";
    camObj->transform().setPosition({2.f, 9.f, -16.f});
    camObj->transform().lookAt({3.f, 0.f, 0.f});
    auto* cam = camObj->addComponent<Camera>();
    return {cam, sun};
}

TEST_F(ShellRenderTest, SunCastsShadowsOnlyWhileTheQualityAllowsThem) {
    World w = buildWorld(engine());
    // Asks the camera for the pixel of a world point, so the samples follow the camera's placement
    // instead of being fixed numbers.
    auto pixelOf = [&](glm::vec3 p) {
        const glm::vec3 s = w.camera->worldToScreenPoint(p, kW, kH);
        return glm::ivec2(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    // The shadow covers z from -1 to 1, so (3, 0, 0) is in it and (3, 0, -5) on the same ground is
    // not. Comparing the two makes the check independent of the light's strength.
    const glm::ivec2 shaded = pixelOf({3.f, 0.f, 0.f}), lit = pixelOf({3.f, 0.f, -5.f});
    // Picture::at has no range check, so the point is shown to be on screen before it is read.
    ASSERT_TRUE(shaded.x > 0 && shaded.x < kW && shaded.y > 0 && shaded.y < kH);
    Picture p = draw();
    keep(p, "shadows");
    EXPECT_LT(luma(p.at(shaded.x, shaded.y)), luma(p.at(lit.x, lit.y)) * 0.8) << "no shadow behind the tower";
    const Rgb sky = p.at(kW / 2, kH - 2);
    EXPECT_GT(sky.b, sky.r) << "the sky is blue at the top";

    // Only the quality changes between the two pictures. The spot that was darker must then match
    // the lit one to within 12 levels, which allows for ordinary shading differences.
    app().quality.shadows = false;
    p = draw();
    EXPECT_NEAR(luma(p.at(shaded.x, shaded.y)), luma(p.at(lit.x, lit.y)), 12) << "shadows stay off";
}

// The shadow pass keeps a caster out of view whose shadow falls into it, and
// leaves out one whose shadow falls away from the view.
TEST_F(ShellRenderTest, OnlyCastersWhoseShadowsCanBeSeenAreDrawnIntoTheShadowMap) {
    World w = buildWorld(engine(), false);
    // Facing the sun (its light travels +X and down): shadows fall towards the eye.
    w.camera->transform().setPosition({20.f, 9.f, 0.f});
    w.camera->transform().lookAt({0.f, 0.f, 0.f});
    // The count of draws for the ground alone, with shadows on. The later counts are compared with
    // it, so the test need not know how many passes the renderer makes.
    const int alone = [&] {
        draw();
        return renderer_->sceneStats().drawCalls;
    }();
    // Beside the eye, out of view: its shadow falls behind the eye.
    GameObject* beside = scenes::makeBox(nullptr, "Beside", {12.f, 3.f, 25.f}, {2.f, 6.f, 2.f}, "box",
                                         {0.8f, 0.8f, 0.8f, 1.f});
    draw();
    EXPECT_EQ(renderer_->sceneStats().drawCalls, alone) << "a caster whose shadow cannot be seen was drawn";
    // The equal draw count could also come from a box that was never considered; the culled count
    // shows that it was looked at and left out.
    EXPECT_GE(renderer_->sceneStats().culled, 1);
    // Taken out of the scene so that the next count differs from the first by the box above alone.
    beside->setActive(false);

    // High above the view, out of it: its shadow lands on the ground in view.
    const glm::vec3 above{-43.6f, 40.f, 0.f};
    scenes::makeBox(nullptr, "Above", above, {4.f, 4.f, 4.f}, "box", {0.8f, 0.8f, 0.8f, 1.f});
    const glm::vec3 light = w.sun->transform().forward();  // the way the light travels
    // Follows the light down to y = 0. The light falls by sin 50 = 0.77 and moves +X by 0.64 per
    // unit, so from a height of 40 it travels 33.6 along X: -43.6 + 33.6 = -10. The second point
    // is 8 to the side, clear of the shadow of a box 4 wide.
    const glm::vec3 ground = above + light * (above.y / -light.y), aside = ground + glm::vec3(0.f, 0.f, 8.f);
    const Picture p = draw();
    keep(p, "shadow-from-out-of-view");
    auto pixelOf = [&](glm::vec3 q) {
        const glm::vec3 s = w.camera->worldToScreenPoint(q, kW, kH);
        return glm::ivec2(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    const glm::ivec2 box = pixelOf(above), shaded = pixelOf(ground), lit = pixelOf(aside);
    // Guards the premise: if the box itself were visible, its extra draw would say nothing about
    // casters out of view. Beyond kH is above the top edge, as y grows upwards.
    ASSERT_TRUE(box.y > kH) << "the caster is in view";
    ASSERT_TRUE(shaded.x > 0 && shaded.x < kW && shaded.y > 0 && shaded.y < kH)
        << "its shadow is not in view";
    // Both are needed: the count shows that the caster entered the shadow pass, and the darker
    // ground below shows that its shadow lands where the light puts it.
    EXPECT_GT(renderer_->sceneStats().drawCalls, alone) << "the caster's shadow was left out";
    EXPECT_LT(luma(p.at(shaded.x, shaded.y)), luma(p.at(lit.x, lit.y)) * 0.8)
        << "no shadow of the caster above";
}

// A studio whose floor, wall and plinth are static, a bar turning over the
// plinth in the sun: frames laid over the kept picture of the still part show
// what frames drawn afresh show, as the bar and its shadow turn and when a
// static part moves or the light changes.
TEST_F(ShellRenderTest, FramesOverTheKeptStaticPartLookAsDrawnAfresh) {
    using namespace scenes;
    GameObject* floor =
        makeBox(nullptr, "Floor", {0.f, -0.05f, 0.f}, {14.f, 0.1f, 14.f}, "box", {0.35f, 0.4f, 0.45f, 1.f});
    GameObject* wall =
        makeBox(nullptr, "Wall", {0.f, 3.f, 3.5f}, {14.f, 6.f, 0.2f}, "box", {0.3f, 0.32f, 0.4f, 1.f});
    GameObject* plinth = makeBox(nullptr, "Plinth", {0.f, 0.35f, 0.f}, {0.8f, 0.7f, 0.8f}, "cylinder",
                                 {0.6f, 0.6f, 0.62f, 1.f});
    // The three large parts are marked static and the bar is not. This is what divides the scene
    // into a picture that can be kept and a part drawn over it.
    for (GameObject* g : {floor, wall, plinth}) g->getComponent<Renderer>()->isStatic = true;
    GameObject* bar =
        makeBox(nullptr, "Bar", {0.f, 0.95f, 0.f}, {1.3f, 0.12f, 0.3f}, "box", {0.8f, 0.25f, 0.1f, 1.f});
    GameObject* sunObj = engine().createObject("Sun");
    sunObj->transform().setRotation(math::eulerToQuat({50.f, -30.f, 0.f}));
    auto* sun = sunObj->addComponent<Light>();
    sun->lightType = LightType::Directional;
    sun->shadows = true;
    GameObject* camObj = engine().createObject("Camera");
    camObj->tag = "MainCamera";
    camObj->transform().setPosition({0.4f, 1.9f, -2.6f});
    camObj->transform().lookAt({0.f, 0.6f, 0.f});
    camObj->addComponent<Camera>();
    // Runs the one frame this test needs. Everything after it uses redraw(), so kept and fresh
    // pictures are of exactly the same state.
    draw();

    // The changes add up: each case starts from the state the one before left, so the sun is
    // lowered with the plinth already moved. Reordering the cases changes what they test.
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"as built", [] {}},
        {"the bar turned",
         [&] {
             bar->transform().setRotation(math::eulerToQuat({0.f, 40.f, 0.f}));
         }},
        {"turned further",
         [&] {
             bar->transform().setRotation(math::eulerToQuat({0.f, 95.f, 0.f}));
         }},
        {"the plinth moved",
         [&] {
             plinth->transform().setPosition({0.25f, 0.35f, 0.1f});
         }},
        {"the sun lower",
         [&] {
             sunObj->transform().setRotation(math::eulerToQuat({30.f, -30.f, 0.f}));
         }},
    };
    for (const Case& c : cases) {
        c.change();
        // The first drawing after a change may have to make the kept picture anew. The second is
        // the one that must be laid over it, as keptStill then confirms.
        redraw();
        const Picture kept = redraw();
        EXPECT_TRUE(renderer_->sceneStats().keptStill) << c.name;
        // Forces the same state to be drawn in full for comparison. The renderer is shared by the
        // suite, so the setting is turned back on in the same pass of the loop.
        renderer_->setKeepStill(false);
        const Picture fresh = redraw();
        EXPECT_FALSE(renderer_->sceneStats().keptStill) << c.name;
        renderer_->setKeepStill(true);
        keep(kept, std::string("kept-") + c.name);
        // Counts pixels that differ by more than 2 in some channel, which leaves room for rounding
        // between the two ways of drawing.
        int differ = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) differ += near(kept.at(x, y), fresh.at(x, y), 2) ? 0 : 1;
        // The limit is 230400 / 10000 = 23 pixels in whole numbers: enough for a few along edges,
        // far too few for a misplaced bar or a stale shadow.
        EXPECT_LE(differ, kW * kH / 10000) << c.name << ": " << differ << " pixels differ";
    }
}

// The sky leaves out only what the ground is sure to hide: past the ground's
// edge, however high the eye and steep the look, no pixel keeps the clear colour.
TEST_F(ShellRenderTest, TheSkyFillsWhateverTheGroundLeavesOpen) {
    World w = buildWorld(engine(), false);
    // The eyes and targets are chosen against the ground's edge at 100 units: a target at x = 160
    // looks past it, and an eye at x = 130 stands outside it.
    struct Case {
        const char* name;
        glm::vec3 eye, target;
        bool groundInView;
    } cases[] = {
        {"level at the middle", {0.f, 2.f, 0.f}, {0.f, 2.f, 50.f}, true},
        {"down over the edge", {50.f, 40.f, 0.f}, {160.f, 0.f, 0.f}, true},
        {"down from high above", {0.f, 300.f, -150.f}, {0.f, 0.f, 150.f}, true},
        {"beside the ground, facing away", {130.f, 20.f, 0.f}, {200.f, 0.f, 0.f}, false},
        {"straight up", {0.f, 2.f, 0.f}, {0.f, 50.f, 0.1f}, false},
    };
    for (const Case& c : cases) {
        w.camera->transform().setPosition(c.eye);
        w.camera->transform().lookAt(c.target);
        const Picture p = draw();
        keep(p, std::string("sky-") + c.name);
        // A pixel within 2 levels of the clear colour was drawn by neither the sky nor the ground.
        // The narrow tolerance keeps a dark shade of either from being taken for a gap.
        const double open = p.fraction(0, 0, kW, kH, [](Rgb x) {
            return std::abs(x.r - kBackdrop.r) <= 2 && std::abs(x.g - kBackdrop.g) <= 2 &&
                   std::abs(x.b - kBackdrop.b) <= 2;
        });
        // Exactly zero, because a single uncovered pixel would show as a hole along the horizon.
        EXPECT_EQ(open, 0.0) << c.name;
        // The ground's colour has more green than blue, so a lead of 10 picks it out from the sky.
        // It shows that the view really holds, or lacks, the ground that the case claims.
        const double ground = p.fraction(0, 0, kW, kH, [](Rgb x) { return x.g > x.b + 10; });
        if (c.groundInView)
            EXPECT_GT(ground, 0.05) << c.name;
        else
            EXPECT_LT(ground, 0.01) << c.name;
    }
}

// A point light over a corner of the ground's grid lights that corner, and the
// light fades across the faces that meet there, however flat they are.
TEST_F(ShellRenderTest, APointLightFadesAcrossTheFlatGroundAroundIt) {
    World w = buildWorld(engine(), false);
    // With shadows off the lamp is the one thing that changes between the two pictures.
    app().quality.shadows = false;
    auto lumaAt = [&](const Picture& p, glm::vec3 at) {
        const glm::vec3 s = w.camera->worldToScreenPoint(at, kW, kH);
        return luma(p.at(static_cast<int>(s.x), static_cast<int>(s.y)));
    };
    // Inside one face with the corner at the origin, ever farther from it.
    const glm::vec3 points[] = {{1.f, 0.f, 1.f}, {3.f, 0.f, 3.f}, {4.5f, 0.f, 4.5f}};
    // Taken before the lamp exists. Subtracting it removes the sunlight and the ground's own
    // colour, leaving what the lamp adds.
    const Picture unlit = draw();
    GameObject* lamp = engine().createObject("Lamp");
    lamp->transform().setPosition({0.f, 2.f, 0.f});
    auto* light = lamp->addComponent<Light>();
    light->lightType = LightType::Point;
    // The lamp hangs 2 above the origin, so the three points are about 2.4, 4.7 and 6.7 away. All
    // are inside the range of 10, and the differences between them come from the fading.
    light->range = 10.f;
    light->intensity = 0.6f;
    const Picture lit = draw();
    keep(lit, "point-light-ground");
    int gain[3];
    // Each point is measured in both pictures at the same pixel, as the camera does not move
    // between them.
    for (int i = 0; i < 3; ++i) gain[i] = lumaAt(lit, points[i]) - lumaAt(unlit, points[i]);
    EXPECT_GT(gain[0], 20) << "the light's corner";
    EXPECT_GT(gain[0], gain[1] + 8) << "fading";
    EXPECT_GT(gain[1], gain[2] + 4) << "fading further";
    // At the far point a gain of nothing is allowed, but the lamp must not make the ground darker.
    EXPECT_GE(gain[2], 0);
}

TEST_F(ShellRenderTest, NarrowerFieldOfViewMagnifiesTheTarget) {
    World w = buildWorld(engine());
    w.camera->transform().setPosition({0.f, 3.f, -60.f});
    w.camera->transform().lookAt({0.f, 3.f, 0.f});
    // Red sets the tower apart from the green ground and the blue sky, so it can be counted by
    // colour.
    engine().findAny("Tower")->getComponent<Renderer>()->material().setColor("_Color",
                                                                             {0.9f, 0.1f, 0.1f, 1.f});
    auto towerPixels = [&](float fov) {
        w.camera->fieldOfView = fov;
        const Picture p = draw();
        keep(p, "fov" + std::to_string(static_cast<int>(fov)));
        // The ratios hold on lit and shaded sides alike, since shading scales the channels
        // together. The floor of 40 keeps near-black pixels from passing on rounding.
        return p.fraction(0, 0, kW, kH, [](Rgb c) { return c.r > 40 && c.r > c.g * 1.6 && c.r > c.b * 1.6; });
    };
    const double wide = towerPixels(60.f), narrow = towerPixels(20.f);
    EXPECT_GT(wide, 0.0);
    // Going from 60 to 20 degrees enlarges by tan 30 / tan 10 = 3.3 in each direction, about 10.7
    // times in area. A factor of 4 is well inside that and still needs both directions to grow.
    EXPECT_GT(narrow, wide * 4.0);
}

// Through the scope the world is drawn inside the lens's square only, and
// there it is what the open view shows; the sides are the frame's black.
TEST_F(ShellRenderTest, TheScopeDrawsTheWorldOnlyInsideItsLens) {
    using namespace scenes;
    World w = buildWorld(engine());
    w.camera->transform().setPosition({-6.f, 4.f, -30.f});
    w.camera->transform().lookAt({0.f, 3.f, 0.f});
    w.camera->fieldOfView = 25.f;
    // Taken before the lens exists, as the reference for what must be seen through it.
    const Picture open = draw();
    Image* lens = makeImage(makeCanvas("Scope"), "Lens", anchor::Center, {0.f, 0.f}, {0.f, 0.f},
                            glm::vec4(1.f), "scopeoverlay");
    // The image is made with no size of its own and is then stretched over the whole canvas.
    lens->gameObject().getComponent<UIRect>()->stretchToParent();
    const Picture scoped = draw();
    keep(scoped, "scope-lens");
    for (int i = 0; i < 3; ++i) redraw();  // the pixel counts are two frames late
    // Kept aside before any other drawing, since the counters belong to the most recent draws.
    const long worldPixels = renderer_->sceneStats().shadedPixels,
               uiPixels = renderer_->uiStats().shadedPixels;

    // The lens's clear middle, off the reticle's lines: the same picture.
    const int cx = kW / 2, cy = kH / 2, r = kH * 3 / 10, line = kH / 40;
    // The circle has a radius of 108 pixels, and a band of 9 to each side of both axes is skipped,
    // so neither the lens's rim nor the reticle takes part in the comparison.
    int same = 0, all = 0;
    for (int y = cy - r; y < cy + r; ++y)
        for (int x = cx - r; x < cx + r; ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r || std::abs(x - cx) <= line ||
                std::abs(y - cy) <= line)
                continue;
            ++all;
            same += near(open.at(x, y), scoped.at(x, y), 3) ? 1 : 0;
        }
    // Nearly all pixels must match to within 3 levels: the scope limits where the world is drawn
    // but must not scale, shift or tint it.
    EXPECT_GT(same, all * 0.998) << same << " of " << all << " pixels as the open view shows them";
    auto black = [](Rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; };
    // The lens's square is as wide as the screen is high, so it covers x 140 to 500 and leaves 140
    // pixels on each side.
    EXPECT_EQ(scoped.fraction(0, 0, cx - kH / 2, kH, black), 1.0) << "the left side";
    EXPECT_EQ(scoped.fraction(cx + kH / 2, 0, kW, kH, black), 1.0) << "the right side";
    // A negative count means that no figure was given, and the pixel limits are then left
    // unchecked.
    if (worldPixels >= 0 && uiPixels >= 0) {  // where the driver counts them
        // The limit is 360 x 360 = 129600 pixels, against 230400 for the whole screen. The next
        // check asks for at least half the square, so that a missing world does not pass.
        EXPECT_LE(worldPixels, kH * kH) << "the 3D is shaded inside the lens's square only";
        EXPECT_GT(worldPixels, kH * kH / 2);
        // The two sides together are 280 x 360 = 100800 pixels. A lens image shaded over them as
        // well would reach that number on its own.
        EXPECT_LT(uiPixels, (kW - kH) * kH) << "the sides are cleared, not drawn";
    }
}

TEST_F(ShellRenderTest, AnAntiAliasedViewShowsFromItsFirstFrameAtEachResolution) {
    World w = buildWorld(engine());
    w.camera->transform().setPosition({0.f, 3.f, -60.f});
    w.camera->transform().lookAt({0.f, 3.f, 0.f});
    // A narrow view makes the red tower large enough for its share of the picture to be a steady
    // measure.
    w.camera->fieldOfView = 20.f;
    engine().findAny("Tower")->getComponent<Renderer>()->material().setColor("_Color",
                                                                             {0.9f, 0.1f, 0.1f, 1.f});
    auto red = [](Rgb c) { return c.r > 40 && c.r > c.g * 1.6 && c.r > c.b * 1.6; };
    const double plain = draw().fraction(0, 0, kW, kH, red);
    // The reference must be worth comparing with: with no tower in the plain picture, a blank
    // anti-aliased one would match it.
    ASSERT_GT(plain, 0.01);
    app().quality.antiAliasing = true;
    // Each new resolution makes its targets afresh: its first frame must show the view too.
    for (float scale : {1.f, 0.8f, 0.65f}) {
        // The first drawing after the change is the one examined; a second would hide targets that
        // are still empty when first shown.
        renderer_->setRenderScale(scale);
        const Picture p = draw();
        // The share may move by a quarter, since a lower resolution shifts the tower's edges. A
        // black or missing first frame would give 0 and fail.
        EXPECT_NEAR(p.fraction(0, 0, kW, kH, red), plain, plain * 0.25) << "scale " << scale;
    }
    app().quality.antiAliasing = false;
    // The scale belongs to the suite's shared renderer and would carry over into the next test.
    renderer_->setRenderScale(1.f);
}

TEST_F(ShellRenderTest, SlowFramesDropTheAntiAliasingBeforeTheResolution) {
    ShellRenderer& r = *renderer_;  // left as found: full resolution, anti-aliasing not dropped
    // Checks the starting state rather than assuming it: the steps below count from full
    // resolution with anti-aliasing still on.
    ASSERT_EQ(r.renderScale(), 1.f);
    ASSERT_FALSE(r.antiAliasingShed());
    app().quality.antiAliasing = true;
    // The time allowed for a frame at 60 a second, in seconds. The calls to adapt pass made-up
    // frame times as multiples of it, so no real timing is involved.
    const double budget = 1.0 / 60.0;
    // A single frame at twice the budget is enough for the first step, which takes the
    // anti-aliasing and leaves the resolution alone.
    r.adapt(budget * 2.0, budget);
    EXPECT_TRUE(r.antiAliasingShed());
    EXPECT_EQ(r.renderScale(), 1.f) << "the resolution waits while the cheaper picture shows its cost";
    // Keeps the load up until the scale stops at its floor of one half. The count limits the loop,
    // so a scale that never falls fails the next check instead of hanging.
    for (int i = 0; i < 200 && r.renderScale() > 0.5f; ++i) r.adapt(budget * 2.0, budget);
    EXPECT_EQ(r.renderScale(), 0.5f);
    // Frames at half the budget bring the resolution back to 1 but not the anti-aliasing.
    for (int i = 0; i < 400 && r.renderScale() < 1.f; ++i) r.adapt(budget * 0.5, budget);
    EXPECT_EQ(r.renderScale(), 1.f);
    EXPECT_TRUE(r.antiAliasingShed()) << "half the budget is not time to spare";
    // Only a much lower load, a fifth of the budget, gives the anti-aliasing back. The gap between
    // the two loads keeps it from switching on and off at a steady one. The renderer also ends as
    // the test found it.
    for (int i = 0; i < 100 && r.antiAliasingShed(); ++i) r.adapt(budget * 0.2, budget);
    EXPECT_FALSE(r.antiAliasingShed()) << "a fast machine gets it back";
    app().quality.antiAliasing = false;
}

TEST_F(ShellRenderTest, EveryProceduralMeshDrawsSomething) {
    World w = buildWorld(engine(), false);
    w.camera->transform().setPosition({0.f, 2.f, -8.f});
    w.camera->transform().lookAt({0.f, 2.f, 0.f});
    // The same view with nothing in it. Each mesh is compared with this, so the camera and the
    // light must not move in the loop.
    const Picture empty = draw();
    // Takes the names from the mesh list itself, so a mesh added there is tested without a change
    // here.
    for (std::string_view name : MeshRef::names()) {
        GameObject* g = engine().createObject(std::string(name));
        g->transform().setPosition({0.f, 2.f, 0.f});
        g->transform().setRotation(math::eulerToQuat({0.f, 70.f, 0.f}));  // long meshes side on
        auto* r = g->addComponent<Renderer>();
        r->mesh = std::string(name);
        // One size for every mesh, so that small ones also cover enough pixels to count.
        r->meshSize = glm::vec3(2.5f);
        r->material().setColor("_Color", {0.9f, 0.2f, 0.2f, 1.f});
        const Picture p = draw();
        keep(p, "mesh-" + std::string(name));
        int changed = 0;
        // Every second pixel both ways gives 320 x 180 = 57600 samples. More than 100 changed ones
        // therefore stand for roughly 400 pixels, more than stray noise makes.
        for (int y = 0; y < kH; y += 2)
            for (int x = 0; x < kW; x += 2) changed += near(p.at(x, y), empty.at(x, y), 12) ? 0 : 1;
        EXPECT_GT(changed, 100) << "mesh '" << name << "'";
        // Removed at once and not at the end of a frame, so the next mesh stands alone before the
        // same empty view.
        engine().destroyImmediate(g);
    }
}

TEST_F(ShellRenderTest, LowMemoryDropsTheAtlasesAndShadowMapAndTheNextFrameBuildsThemAgain) {
    World w = buildWorld(engine());
    (void)w;
    // The label makes the frame use the glyph atlas and the tower makes it use the shadow map, so
    // dropping either would show if it were not built again.
    scenes::makeText(scenes::makeCanvas("Canvas"), "Label", "LOW MEMORY", scenes::anchor::Center,
                     {0.f, 200.f}, {500.f, 80.f}, 40);
    // Connects the engine's low-memory call to this suite's renderer, which the engine does not
    // own. The link is cut again below, before the runtime ends.
    engine().service<RendererMemory>().renderer = renderer_;
    draw();
    const Picture full = redraw();  // the second drawing of a state: the shadow map is warm
    // The list names what was dropped, in this order, and the log line checked next joins the same
    // names into a sentence.
    EXPECT_EQ(engine().lowMemory(),
              (std::vector<std::string>{"the glyph atlas", "the sprite atlas", "the shadow map"}));
    EXPECT_EQ(log::infoLines().back(),
              "Low memory: dropped the glyph atlas, the sprite atlas and the shadow map (rebuilt when next "
              "needed)");
    // Only a drawing and no frame, so a difference from the first picture can come only from the
    // rebuilt resources.
    const Picture again = redraw();
    engine().service<RendererMemory>().renderer = nullptr;
    int differ = 0;
    for (int y = 0; y < kH; y += 2)
        for (int x = 0; x < kW; x += 2) differ += near(full.at(x, y), again.at(x, y), 2) ? 0 : 1;
    // No sampled pixel may differ by more than 2 levels, so glyphs packed elsewhere in a new atlas
    // must still land on the same pixels.
    EXPECT_EQ(differ, 0) << "the rebuilt frame differs";
}

// One set of shader texts: the context kind's prelude gives the version line.
TEST_F(ShellRenderTest, ShaderTextsTakeTheirVersionFromTheContextKindsPrelude) {
    // Neither text has a version line, as a plain text must compile for both context kinds.
    const char* vert =
        "layout(location = 0) in vec2 aPos;\nvoid main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n";
    const char* frag = "out vec4 oColor;\nvoid main() { oColor = vec4(1.0); }\n";
    GLuint program = 0;
    std::string error;
    ASSERT_TRUE(buildProgram("plain", vert, frag, program, error)) << error;
    glDeleteProgram(program);
    // The line is indented on purpose: it must be found even when it does not start in the first
    // column.
    const std::string withVersion = std::string("  #version 330 core\n") + frag;
    EXPECT_FALSE(buildProgram("versioned", vert, withVersion.c_str(), program, error));
    // The message has to name the cause, not merely report a failed compile.
    EXPECT_NE(error.find("#version"), std::string::npos) << error;
    // A fault in the text is reported at the text's own line.
    EXPECT_FALSE(
        buildProgram("broken", vert, "out vec4 oColor;\nvoid main() { oColor = nope; }\n", program, error));
    EXPECT_TRUE(error.find(":2(") != std::string::npos || error.find(":2:") != std::string::npos) << error;
}

// ---- people -------------------------------------------------------------------------------

class PeopleTest : public ShellRenderTest {
public:
    // Runs whole frames until at least `seconds` have passed, without drawing. At 60 frames a
    // second 0.45 s is about 27 frames. The assembly is closed for the run and opened again, as in
    // draw().
    void frames(float seconds) {
        engine().endAssembly();
        for (float t = 0.f; t < seconds; t += static_cast<float>(runtime_->frameTime())) runtime_->frame();
        engine().beginAssembly();
    }
    // A row of people, one per set of animation flags, turned by `yaw` (180:
    // facing the camera), after `seconds` of their clips. Each person's
    // silhouette against the empty picture: its top and bottom rows and its
    // most common colour.
    struct Slot {
        // The limits start inside out, so the first pixel found sets all four. A slot in which
        // nothing was drawn keeps top at -1, which the callers check before they use the heights.
        int top = -1, bottom = kH, left = kW, right = -1;
        Rgb colour{0, 0, 0};
    };
    std::vector<Slot> row(bool soldiers, const std::vector<std::vector<std::string>>& flags, float yaw,
                          float seconds, const std::string& keepAs,
                          std::vector<GameObject*>* made = nullptr) {
        using namespace scenes;
        // Each call builds its own ground, sun and camera, so a test that wants a second row must
        // start a new runtime first.
        World w = buildWorld(engine(), false);
        // Centres the row on x = 0: seven people at 1.5 apart start at -4.5 and end at 4.5.
        const float spacing = 1.5f, x0 = -spacing * static_cast<float>(flags.size() - 1) * 0.5f;
        // The camera steps back as the row grows, so that all fit in view: 10.6 for seven people
        // and 5.4 for three.
        const float back = 1.3f * static_cast<float>(flags.size()) + 1.5f;
        w.camera->transform().setPosition({0.f, 1.3f, -back});
        w.camera->transform().lookAt({0.f, 0.9f, 0.f});
        // Drawn before any person exists, because the silhouettes are found as the difference from
        // it.
        const Picture empty = draw();
        for (std::size_t i = 0; i < flags.size(); ++i) {
            CharacterDesc d;
            d.name = (soldiers ? "Soldier" : "Civilian") + std::to_string(i);
            d.role = soldiers ? CharacterRole::Enemy : CharacterRole::Civilian;
            d.position = {x0 + spacing * static_cast<float>(i), 0.f, 0.f};
            d.yawDegrees = yaw;
            d.animationFlags = flags[i];
            GameObject* g = makeCharacter(nullptr, d);
            // No navigation here: the clips play as they are, walking on the spot.
            g->getComponent<NavAgent>()->setEnabled(false);
            // Hands the objects out to callers that act on them later; the others leave the
            // pointer null.
            if (made) made->push_back(g);
        }
        frames(seconds);
        const Picture p = draw();
        keep(p, keepAs);
        std::vector<Slot> slots(flags.size());
        for (std::size_t i = 0; i < flags.size(); ++i) {
            const glm::vec3 c =
                w.camera->worldToScreenPoint({x0 + spacing * static_cast<float>(i), 0.f, 0.f}, kW, kH);
            // Half the spacing in pixels, with 30 degrees as half the vertical field of view. For
            // seven people it is 0.75 / (2 * 10.6 * 0.577) * 360 = 22, so neighbouring slots meet
            // without overlapping.
            const int half =
                static_cast<int>(spacing * 0.5f / (2.f * back * std::tan(glm::radians(30.f))) * kH);
            Slot& s = slots[i];
            // Cut to the picture's width, since reading a pixel outside it is not checked.
            const int x0s = std::max(0, static_cast<int>(c.x) - half),
                      x1s = std::min(kW, static_cast<int>(c.x) + half);
            // Above the ground line (shadows lie on the ground, not over it).
            const int ground = static_cast<int>(c.y) - 2;
            // Starts 2 pixels under the feet line and goes up to the top of the picture, so the
            // shadows on the ground nearer to the camera stay out of the silhouette.
            for (int y = std::max(0, ground); y < kH; ++y)
                for (int x = x0s; x < x1s; ++x) {
                    // Whatever still looks like the empty picture is background; the rest widens
                    // the person's limits.
                    if (near(p.at(x, y), empty.at(x, y), 10)) continue;
                    s.top = std::max(s.top, y);
                    s.bottom = std::min(s.bottom, y);
                    s.left = std::min(s.left, x);
                    s.right = std::max(s.right, x);
                }
            // The clothes: the mean colour of the middle of the body, as a hue
            // (the brightest channel scaled to 255), whatever the light.
            glm::dvec3 sum(0.0);
            // The clothes are taken from 45 to 75 percent of the height: for 100 rows, rows 45 to
            // 74 above the lowest. An empty slot has a height of -361, which makes the loop's
            // start 198 and its end 90, so it does not run.
            const int h = s.top - s.bottom;
            for (int y = s.bottom + h * 45 / 100; y < s.bottom + h * 75 / 100; ++y)
                for (int x = x0s; x < x1s; ++x) {
                    const Rgb a = p.at(x, y);
                    if (!near(a, empty.at(x, y), 10)) sum += glm::dvec3(a.r, a.g, a.b);
                }
            // The floor of 1 keeps the division sound when no pixel was added; the colour is then
            // black.
            const double top = std::max({sum.r, sum.g, sum.b, 1.0});
            s.colour = {static_cast<int>(255.0 * sum.r / top), static_cast<int>(255.0 * sum.g / top),
                        static_cast<int>(255.0 * sum.b / top)};
        }
        return slots;
    }
};

TEST_F(PeopleTest, TheFlagsPoseSoldiersAndCiviliansAndCiviliansDressApart) {
    // The order of the flag sets matters, since the checks refer to people by index: 0 is the
    // plain stance that the others are measured against.
    const std::vector<std::vector<std::string>> soldiers = {{},
                                                            {"IsRifleWalk"},
                                                            {"IsRifleRun"},
                                                            {"IsRifleCrouchPose"},
                                                            {"IsTakecovershoot"},
                                                            {"IdelShooting"},
                                                            {"IspistolShoot"}};
    // Turned by 90 degrees, so they are seen from the side, where a levelled rifle widens the
    // outline.
    auto s = row(true, soldiers, 90.f, 1.2f, "people-soldiers");
    // Asserted before the comparisons, because a person who is not drawn has a negative height and
    // would pass as "lower".
    for (std::size_t i = 0; i < s.size(); ++i) ASSERT_GT(s[i].top, 0) << "soldier " << i << " is not drawn";
    // Poses are judged against this standing height in the same picture, so the camera's distance
    // does not matter.
    const int standing = s[0].top - s[0].bottom;
    EXPECT_LT(s[3].top - s[3].bottom, standing * 0.85) << "kneeling with the rifle up";
    EXPECT_LT(s[4].top - s[4].bottom, standing * 0.85) << "low behind cover";
    EXPECT_GT(s[5].right - s[5].left, (s[0].right - s[0].left) * 1.2) << "aiming: the rifle points out";

    // The second row needs an empty world, and replacing the runtime gives it one. Otherwise the
    // soldiers and their camera would still be in the scene.
    TearDown();
    SetUp();
    const std::vector<std::vector<std::string>> civilians = {{},
                                                             {"IsWalking"},
                                                             {"IsTalking"},
                                                             {"IsPhoneTalking"},
                                                             {"IsSittingTalking"},
                                                             {"Ispraying"},
                                                             {"IsHandCrouch"}};
    // Turned by 180 degrees to face the camera, so the fronts of the clothes are what the colours
    // are taken from.
    auto c = row(false, civilians, 180.f, 1.2f, "people-civilians");
    for (std::size_t i = 0; i < c.size(); ++i) ASSERT_GT(c[i].top, 0) << "civilian " << i << " is not drawn";
    EXPECT_LT(c[4].top - c[4].bottom, (c[0].top - c[0].bottom) * 0.9) << "seated";
    EXPECT_LT(c[6].top - c[6].bottom, (c[0].top - c[0].bottom) * 0.65) << "crouched, hands over the head";
    // Seven people, at least four outfits of hues apart.
    int distinct = 0;
    // A person counts as a new outfit when no earlier one has a hue within 50 in every channel.
    // Someone dressed like an earlier person adds nothing, whichever earlier person that is.
    for (std::size_t i = 0; i < c.size(); ++i) {
        bool seen = false;
        for (std::size_t k = 0; k < i; ++k) seen = seen || near(c[i].colour, c[k].colour, 50);
        distinct += seen ? 0 : 1;
    }
    EXPECT_GE(distinct, 4);
}

// Through the scope at 150 m a soldier and a civilian still read apart: both
// stand tens of pixels tall, in clothes of other colours.
TEST_F(PeopleTest, ASoldierAndACivilianReadApartAtScopeDistance) {
    using namespace scenes;
    World w = buildWorld(engine(), false);
    w.camera->fieldOfView = 6.f;  // about ten times magnified
    // From z = -90 to the people at z = 60 is 150 units. At 6 degrees the view there is 2 * 150 *
    // tan 3 = 15.7 high, so one unit covers about 23 pixels.
    w.camera->transform().setPosition({0.f, 3.f, -90.f});
    w.camera->transform().lookAt({0.f, 0.9f, 60.f});
    const Picture empty = draw();
    for (int i = 0; i < 2; ++i) {
        CharacterDesc d;
        d.name = i == 0 ? "Soldier" : "Civilian";
        d.role = i == 0 ? CharacterRole::Enemy : CharacterRole::Civilian;
        // Standing 1.2 to each side of the middle puts them about 27 pixels left and right of it,
        // one in each half of the picture.
        d.position = {i == 0 ? -1.2f : 1.2f, 0.f, 60.f};
        d.yawDegrees = 180.f;
        d.animationFlags = {i == 0 ? "IdelShooting" : "IsTalking"};
        makeCharacter(nullptr, d)->getComponent<NavAgent>()->setEnabled(false);
    }
    frames(1.f);
    const Picture p = draw();
    keep(p, "people-scope-150m");
    // Each one's silhouette in its half of the picture.
    glm::dvec3 colour[2];
    // Side 0 covers the columns 0 to 319 and side 1 the columns 320 to 639. Each person is thus
    // measured without having to be located first.
    for (int side = 0; side < 2; ++side) {
        int top = -1, bottom = kH;
        glm::dvec3 sum(0.0);
        for (int y = 0; y < kH; ++y)
            for (int x = side * kW / 2; x < (side + 1) * kW / 2; ++x) {
                // A wider tolerance than for the rows of people: a pixel has to differ by more
                // than 14 in some channel to count.
                if (near(p.at(x, y), empty.at(x, y), 14)) continue;
                top = std::max(top, y);
                bottom = std::min(bottom, y);
                const Rgb a = p.at(x, y);
                sum += glm::dvec3(a.r, a.g, a.b);
            }
        // With about 23 pixels to a unit, 30 pixels is a figure of at least 1.3 units.
        EXPECT_GT(top - bottom, 30) << (side == 0 ? "soldier" : "civilian") << " too small to tell";
        // Divided by the strongest channel, so only the mix of colours is compared and not how
        // bright or how large a person is.
        colour[side] = sum / std::max({sum.r, sum.g, sum.b, 1.0});
    }
    EXPECT_GT(glm::length(colour[0] - colour[1]), 0.08) << "dressed alike";
}

// A walker's stride and a struck soldier's fall, pictured on the way down.
TEST_F(PeopleTest, AWalkerStridesAndTheStruckFall) {
    std::vector<GameObject*> made;
    // Of the three, the first keeps walking as a reference, the second is struck, and the third
    // stands still with no flags.
    auto s = row(true, {{"IsRifleWalk"}, {"IsRifleWalk"}, {}}, 90.f, 0.6f, "people-walking", &made);
    // Set before the blow. The body is examined almost two seconds afterwards, so it must still be
    // in the scene by then.
    made[1]->getComponent<fps::DamageReceiver>()->bodyRemoveDelay = -1.f;
    made[1]->getComponent<fps::DamageReceiver>()->Damage(1000.f);
    // Short enough to catch the body on its way down; the further 1.5 seconds below let it come to
    // rest.
    frames(0.45f);
    keep(draw(), "people-falling");
    frames(1.5f);
    const Picture down = draw();
    keep(down, "people-fallen");
    EXPECT_EQ(made[1]->getComponent<Animator>()->stateName(), "dead");
    // The walker next to the struck one is still in its walking state, so the blow has changed
    // only its target.
    EXPECT_EQ(made[0]->getComponent<Animator>()->stateName(), "walk_rifle");
    // Lying on the ground, the fallen one is far lower than the others.
    const glm::vec3 head = made[1]->transform().find("Soldier1_Head")->position();
    // The state's name alone does not show a fall; the head's height above the ground at 0 does.
    EXPECT_LT(head.y, 0.4f);
    (void)s;
}

// ---- guns ----------------------------------------------------------------------------------

// Each part of a look is a piece of the model; the magazine and the bolt move
// with bones of their own; colours come from the look's palette slots.
TEST(GunMeshTest, EveryPartOfALookIsAPieceOfTheModel) {
    const std::vector<std::string> all = {"receiver", "barrel",      "stock",     "cheekRest",
                                          "grip",     "handguard",   "scope",     "magazine",
                                          "bipod",    "muzzleBrake", "suppressor"};
    // Every variant in the list is built with every part, so each part must have geometry in each
    // of these models.
    for (int variant : {2, 4, 5, 6}) {
        const MeshData full = gunModelMesh(variant, "black", all);
        for (const std::string& part : all) {
            // Works on a fresh copy each time, so exactly one part is missing from every
            // comparison.
            std::vector<std::string> without = all;
            std::erase(without, part);
            // Fewer indices means fewer triangles. A part that added nothing would give equal
            // counts and be named in the message.
            EXPECT_LT(gunModelMesh(variant, "black", without).indices.size(), full.indices.size())
                << "variant " << variant << " without its " << part;
        }
        int magazine = 0, bolt = 0, body = 0, stock = 0, metal = 0;
        // Each comparison adds 0 or 1, so one pass over the vertices counts the bones and the
        // colour slots together.
        for (const MeshVertex& v : full.vertices) {
            magazine += v.bone == 1;
            bolt += v.bone == 2;
            body += v.slot == 1;
            stock += v.slot == 2;
            metal += v.slot == 3;
        }
        EXPECT_GT(magazine, 0);
        EXPECT_GT(bolt, 0);
        EXPECT_GT(body * stock * metal, 0) << "every colour of the look is used";
    }
    // A pistol is small: its model fits a hand.
    const MeshData pistol = gunModelMesh(1, "black", {"receiver", "barrel", "grip", "magazine"});
    float length = 0.f;
    // Takes the largest distance from the origin along z, to either side, so a model shifted away
    // from its origin also fails the limit.
    for (const MeshVertex& v : pistol.vertices) length = std::max(length, std::abs(v.position.z));
    EXPECT_LT(length, 0.2f);
}

TEST_F(ShellRenderTest, GunsAreBuiltFromTheirParts) {
    std::vector<std::string> errors;
    const scenes::GunTable table = scenes::loadGunTable(errors);
    // The first error is read only when the assertion fails, at which point the list is known to
    // hold one.
    ASSERT_TRUE(errors.empty()) << errors.front();
    World w = buildWorld(engine(), false);
    w.sun->transform().setRotation(math::eulerToQuat({35.f, 25.f, 0.f}));  // over the camera's shoulder
    w.camera->transform().setPosition({0.f, 1.2f, -2.2f});
    w.camera->transform().lookAt({0.f, 1.2f, 0.f});
    // The guns are stacked from the top down, 0.26 apart: the first at 1.95 and the sixth at 0.65,
    // round the camera's height of 1.2.
    for (std::size_t i = 0; i < table.store.size(); ++i) {
        GameObject* g = engine().createObject("Gun" + std::to_string(i));
        g->transform().setPosition({0.f, 1.95f - 0.26f * static_cast<float>(i), 0.f});
        // Turned side on, so the whole length of each gun faces the camera.
        g->transform().setRotation(math::eulerToQuat({0.f, 90.f, 0.f}));
        scenes::applyGunLook(*g, table.store[i]);
    }
    const Picture p = draw();
    keep(p, "guns");
    // Six guns in six bands; the gold one reads gold and no other does.
    auto gold = [](Rgb c) { return c.r > 150 && c.g > c.r * 0.72 && c.b < c.g * 0.6; };
    for (std::size_t i = 0; i < table.store.size(); ++i) {
        // Finds the gun's row on screen from the same height formula that placed it. The two must
        // be changed together.
        const glm::vec3 at =
            w.camera->worldToScreenPoint({0.f, 1.95f - 0.26f * static_cast<float>(i), 0.f}, kW, kH);
        // A band of 28 rows. At this distance the guns are about 37 pixels apart, so the bands do
        // not reach into each other.
        const int y0 = static_cast<int>(at.y) - 14, y1 = static_cast<int>(at.y) + 14;
        const double share = p.fraction(200, y0, 440, y1, gold);
        // The golden finish is tested in both directions: it must show on the gun that has it and
        // must not appear on the others, as it would if they shared one material.
        if (table.store[i].look.finish == "gold")
            EXPECT_GT(share, 0.05) << table.store[i].id;
        else
            EXPECT_LT(share, 0.01) << table.store[i].id;
    }
}

// ---- mouse and keyboard as the phone's touch --------------------------------------------

SDL_Event mouseButton(bool down, int x, int y, int button = SDL_BUTTON_LEFT) {
    // Zeroed first, so fields that a test does not set hold no chance values. The position is in
    // window coordinates, with y counted from the top.
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST_F(ShellRenderTest, MouseTapsTheButtonUnderItInWindowCoordinates) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    // Top-left quarter of the screen (window y grows downwards, the UI's upwards).
    Button* b = makeButton(canvas, "Target", "", anchor::TopLeft, {20.f, -20.f}, {200.f, 100.f}, {});
    int clicks = 0;
    // Counts completed clicks, apart from the pressed state, which is checked between the press
    // and the release.
    b->clickHooks.add([&clicks] { ++clicks; });
    draw();
    Overlays overlays;
    InputBridge input(nullptr, overlays);
    // One window pixel to one screen pixel, with the height given for turning y round: window y 35
    // becomes 360 - 35 = 325 from the bottom.
    input.setScale(1.f, 1.f, kH);
    // The button spans window x 10..110, y 10..60 at this screen size.
    input.handle(engine(), mouseButton(true, 60, 35));
    EXPECT_TRUE(b->isPressed());
    // The click is counted once the button is let go over the same place.
    input.handle(engine(), mouseButton(false, 60, 35));
    EXPECT_EQ(clicks, 1);
    // The same point mirrored to the bottom of the window misses it.
    input.handle(engine(), mouseButton(true, 60, kH - 35));
    // Taps at window y 325, where the button would be if y were not turned round. The count must
    // stay at 1.
    input.handle(engine(), mouseButton(false, 60, kH - 35));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ShellRenderTest, TheMouseHoldsAnOnScreenControl) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("TouchControlsRoot");
    makeButton(canvas, "FireButton", "FIRE", anchor::BottomRight, {-20.f, 20.f}, {160.f, 160.f}, {})
        ->gameObject()
        .addComponent<TouchButton>()
        ->binding = "fire";
    // A first frame, so that the control exists and has its place before the mouse touches it.
    draw();
    Overlays overlays;
    InputBridge input(nullptr, overlays);
    input.setScale(1.f, 1.f, kH);
    Input& in = engine().service<Input>();
    // The button covers window x 550..630, y 270..350.
    input.handle(engine(), mouseButton(true, 590, 310));
    // The bridge passes the state on for the coming frame, and the frame run by draw() then makes
    // it readable. Both come before the check, for the press and for the release.
    input.beginFrame(engine(), 1.0 / 60.0);
    draw();
    EXPECT_TRUE(in.held("fire"));
    input.handle(engine(), mouseButton(false, 590, 310));
    input.beginFrame(engine(), 1.0 / 60.0);
    draw();
    // Letting go must end the hold; a control that stayed held would go on firing.
    EXPECT_FALSE(in.held("fire"));
}

TEST_F(ShellRenderTest, WhileAnotherCameraFillsTheScreenThePlayersControlsDoNothing) {
    GameObject* eye = engine().createObject("MainCamera");
    eye->tag = "MainCamera";
    eye->addComponent<Camera>();
    GameObject* cinema = engine().createObject("BulletCamera");
    // The higher depth puts this camera over the player's whenever it is active.
    cinema->addComponent<Camera>()->depth = 5.f;
    // Starts switched off, so the first half of the test shows that the key works in ordinary
    // play. Without that, the later silence would prove nothing.
    cinema->setActive(false);
    draw();
    Overlays overlays;
    InputBridge input(nullptr, overlays);
    Input& in = engine().service<Input>();
    SDL_Event space{};
    space.type = SDL_KEYDOWN;
    space.key.keysym.scancode = SDL_SCANCODE_SPACE;
    SDL_Event release = space;
    release.type = SDL_KEYUP;
    EXPECT_FALSE(InputBridge::cinematic());
    input.handle(engine(), space);
    draw();
    EXPECT_TRUE(in.held("fire"));
    // The key is let go and the release confirmed before the camera changes, so no held state is
    // carried into the second half.
    input.handle(engine(), release);
    draw();
    EXPECT_FALSE(in.held("fire"));

    cinema->setActive(true);
    // A frame with the other camera active, so that the checks and inputs below meet the new
    // state.
    draw();
    EXPECT_TRUE(InputBridge::cinematic());
    EXPECT_FALSE(InputBridge::gameplayLive(engine()));
    input.handle(engine(), space);
    // The right button is tried together with the key, since zooming has to be blocked as well as
    // firing.
    input.handle(engine(), mouseButton(true, 60, 35, SDL_BUTTON_RIGHT));
    draw();
    EXPECT_FALSE(in.held("fire")) << "no shot from the kill camera";
    EXPECT_FALSE(in.held("zoom"));
    // Ends both presses, leaving nothing down in the bridge or in SDL's view of the events.
    input.handle(engine(), release);
    input.handle(engine(), mouseButton(false, 60, 35, SDL_BUTTON_RIGHT));
}

TEST_F(ShellRenderTest, EscapeIsTheBackKeyAndTheWheelScrollsTheListUnderThePointer) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    Button* pause =
        makeButton(canvas, "PauseButton", "II", anchor::TopRight, {-20.f, -20.f}, {80.f, 80.f}, {});
    int pauses = 0;
    // Stays at 0 if the back key reaches the game as an input and not as a tap on this button.
    pause->clickHooks.add([&pauses] { ++pauses; });
    GameObject* port = makeUiObject(canvas, "Viewport", anchor::Center, {0.f, 0.f}, {400.f, 300.f});
    GameObject* content = makeUiObject(port, "Content", anchor::Center, {0.f, 0.f}, {400.f, 900.f});
    GameObject* barObj = makeUiObject(canvas, "Bar", anchor::Center, {260.f, 0.f}, {20.f, 300.f});
    auto* bar = barObj->addComponent<Scrollbar>();
    bar->direction = SlideDirection::TopToBottom;
    bar->content = content->getComponent<UIRect>();
    // The handle's share of the bar matches the view's share of the list: 300 of 900 units.
    bar->setSize(0.33f);
    draw();
    Overlays overlays;
    InputBridge input(nullptr, overlays);
    input.setScale(1.f, 1.f, kH);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    input.handle(engine(), key);
    // The back key: the game hears its pause binding next frame; no button is tapped for it.
    draw();
    // The press is seen in the frame right after the key event, so the check has to follow a
    // single draw().
    EXPECT_TRUE(engine().service<Input>().pressedThisFrame("pause"));
    EXPECT_EQ(pauses, 0);

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = kW / 2;
    move.motion.y = kH / 2;
    // The wheel event carries no position here, so the bridge goes by the last motion. The middle
    // of the window is inside the list.
    input.handle(engine(), move);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;  // towards the user: later entries
    wheel.wheel.preciseY = -1.f;
    input.handle(engine(), wheel);
    // The list starts at 0, so a notch towards the user has to raise the value. It is then
    // remembered for the way back.
    EXPECT_GT(bar->value(), 0.f);
    const float down = bar->value();
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1.f;
    input.handle(engine(), wheel);
    EXPECT_LT(bar->value(), down);
    // Outside the list the wheel scrolls nothing.
    move.motion.x = 5;
    // Window point (5, 355), in the bottom left corner, far outside the list's 200 x 150 pixels in
    // the middle.
    move.motion.y = kH - 5;
    input.handle(engine(), move);
    const float before = bar->value();
    input.handle(engine(), wheel);
    // The same wheel event as before is used, so the pointer's place is the one thing that can
    // make the difference.
    EXPECT_EQ(bar->value(), before);
}

// Tests go through SDL's own event queue, as the window's events arrive.
void pushAndHandle(InputBridge& input, Engine& engine, SDL_Event e) {
    // The assertion ends this helper and not the test that calls it, though the test is still
    // marked as failed.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    SDL_Event got;
    // Empties the whole queue, but hands on only events of the pushed type, so others that SDL
    // queued by itself do not reach the bridge.
    while (SDL_PollEvent(&got))
        if (got.type == e.type) input.handle(engine, got);
}

// The type says that it concerns a window, and the inner id says what happened to it. Both must be
// set.
SDL_Event windowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}

SDL_Event appEvent(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST_F(ShellRenderTest, TheWindowGoingAwayPausesTheLevelAndSoundAndBackResumesTheSoundOnly) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("Canvas");
    Button* pause =
        makeButton(canvas, "PauseButton", "II", anchor::TopRight, {-20.f, -20.f}, {80.f, 80.f}, {});
    // Marks the button as the one through which the level is paused when the window goes away.
    pause->gameObject().addComponent<PauseControl>();
    int taps = 0;
    // The level's pause binding freezes time, as the mission controller's does.
    pause->clickHooks.add([&] {
        // Counting the taps shows that several reasons to be away still pause the level just once.
        ++taps;
        engine().clock().timeScale = 0.f;
    });
    draw();
    Overlays overlays;
    InputBridge input(nullptr, overlays);
    AudioMixer& mixer = engine().service<AudioMixer>();
    // The steps build on each other. Minimised and unfocused are two separate reasons: after the
    // restore the window still lacks focus, so the game stays away until the focus returns too.
    struct Step {
        const char* what;
        SDL_Event event;
        bool away;
        int taps;
    } steps[] = {
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), true, 1},
        {"focus lost too", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), true, 1},
        {"restored, still unfocused", windowEvent(SDL_WINDOWEVENT_RESTORED), true, 1},
        {"focused again", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), false, 1},
        {"the phone's background event", appEvent(SDL_APP_WILLENTERBACKGROUND), true, 1},
        {"the phone's foreground event", appEvent(SDL_APP_DIDENTERFOREGROUND), false, 1},
    };
    for (const Step& s : steps) {
        pushAndHandle(input, engine(), s.event);
        // The application's pause and the mixer's must change together at every step.
        EXPECT_EQ(engine().applicationPaused(), s.away) << s.what;
        EXPECT_EQ(mixer.paused(), s.away) << s.what;
        // Stays at 1 through all the steps: the first tap froze time, and a level that is already
        // frozen is not tapped again, even by the later background event.
        EXPECT_EQ(taps, s.taps) << s.what;
    }
    EXPECT_EQ(engine().clock().timeScale, 0.f) << "coming back resumed the level";
    // Running again, a hidden window pauses it once more.
    engine().clock().timeScale = 1.f;
    // With time running again a new absence must tap once more, which shows that the single tap
    // above was no one-time switch.
    pushAndHandle(input, engine(), windowEvent(SDL_WINDOWEVENT_HIDDEN));
    EXPECT_EQ(taps, 2);
    pushAndHandle(input, engine(), windowEvent(SDL_WINDOWEVENT_SHOWN));
    // Coming back restores the sound. The level waits for the player, as its time scale has shown.
    EXPECT_FALSE(mixer.paused());
}

TEST_F(ShellRenderTest, TheWheelTurnsTheZoomRingAcrossItsRangeInAboutTenNotches) {
    using namespace scenes;
    GameObject* canvas = makeCanvas("ScopeCanvas");
    GameObject* overlay = makeStretched(canvas, "SniperImage1");
    Image* ring = makeImage(overlay, "ZoomRing", anchor::Center, {0.f, 0.f}, {260.f, 260.f}, palette::White,
                            "zoomring");
    auto* zoom = ring->gameObject().addComponent<ScopeZoomHandler>();
    zoom->img_parent = overlay;
    zoom->RotateSpeed = 90.f;
    // The bounds are compared with the sine of half the turn: asin 0.5 is 30 degrees, so the ring
    // turns 60 degrees to either side and has a range of 120.
    zoom->MaxPositive = 0.5f;
    zoom->MaxNegative = -0.5f;
    draw();  // the handler builds its pivot
    Overlays overlays;
    InputBridge input(nullptr, overlays);
    input.setScale(1.f, 1.f, kH);
    auto angle = [&] {
        // Recovers the turn about z from the quaternion: z = -0.5 and w = 0.866 give 2 * atan2 =
        // -60 degrees. This holds because the ring turns about that axis alone.
        const glm::quat q = zoom->scopeCenter->transform().rotation();
        return glm::degrees(2.f * std::atan2(q.z, q.w));
    };
    auto notch = [&](float y) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = y > 0.f ? 1 : -1;
        // Both the whole and the precise amount are filled in, as a real wheel event carries both.
        wheel.wheel.preciseY = y;
        input.handle(engine(), wheel);
        // A frame after each notch, so the handler takes it as a step of its own and the angle
        // read next is up to date.
        draw();
    };
    // Down to the zoom-out bound (sin of half the turn at -0.5: -60 degrees)...
    for (int i = 0; i < 20; ++i) notch(-1.f);
    // Twenty notches are more than the way to the bound needs, so the angle shows that the ring
    // stops there and does not run past it.
    EXPECT_NEAR(angle(), -60.f, 2.f);
    // ...then up across the whole range, counting notches.
    int notches = 0;
    // Stops 2 degrees short of the upper bound, the same tolerance as at the lower one. The cap of
    // 30 ends the loop if the ring never arrives.
    while (angle() < 58.f && notches < 30) {
        notch(1.f);
        ++notches;
    }
    // Between 9 and 11 notches for nearly 120 degrees makes about 12 degrees to a notch.
    EXPECT_GE(notches, 9);
    EXPECT_LE(notches, 11);
    // The way back starts at once, whatever the drag before it did.
    const float top = angle();
    notch(-1.f);
    // One notch back must move the ring by more than 8 degrees at once; a surplus stored while
    // pushing against the bound would swallow it.
    EXPECT_LT(angle(), top - 8.f);
}

// ---- sound -------------------------------------------------------------------------------

TEST_F(ShellRenderTest, SoundDeviceDrivesTheMixerClockUntilClosed) {
    // The dummy driver runs the audio callback without sound hardware. As with the video driver, a
    // value from the environment comes first.
    if (!std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    AudioMixer& mixer = engine().service<AudioMixer>();
    AudioDevice device;
    std::string error;
    ASSERT_TRUE(device.open(mixer, error)) << error;
    EXPECT_TRUE(mixer.deviceAttached());
    // Waits for the device's thread to have mixed something (not a timing check).
    for (int i = 0; i < 500 && mixer.clockFrames() == 0; ++i) SDL_Delay(10);
    // The loop above waits at most 500 x 10 ms = 5 seconds and ends as soon as the clock has
    // moved, so a quick machine hardly waits.
    EXPECT_GT(mixer.clockFrames(), 0);
    device.close();
    EXPECT_FALSE(mixer.deviceAttached());
    // Read after the close, when the clock must stand still. The pause that follows gives a thread
    // that was still mixing time to show itself.
    const auto stopped = mixer.clockFrames();
    SDL_Delay(60);
    EXPECT_EQ(mixer.clockFrames(), stopped) << "mixing went on after the device closed";
    // Ends the audio part alone; the shared window still needs SDL's video part.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---- the ad overlay: the player is the simulated user ---------------------------------

TEST_F(ShellRenderTest, RewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    Overlays overlays;
    overlays.install(true);
    // The two cases lie just on either side of the required time, 1 second short of it and a tenth
    // of a second past it.
    struct Case {
        const char* what;
        double watch;  // seconds before the player closes it
        bool earned;
    } cases[] = {{"closed early", Overlays::kRewardedSeconds - 1.0, false},
                 {"watched to the end", Overlays::kRewardedSeconds + 0.1, true}};
    for (const Case& c : cases) {
        sdk::ViewerChoice choice{};
        bool answered = false;
        sdk::AdShowing ad;
        ad.format = sdk::AdShowing::Format::Rewarded;
        // The callback writes to locals of this pass of the loop. It has to be called before the
        // pass ends, which the assertion on `answered` confirms.
        sdk::detail::presentAd(ad, [&](sdk::ViewerChoice ch) {
            choice = ch;
            answered = true;
        });
        // While an ad is up the overlay must block the game. Asserted, because without an ad the
        // steps below have no meaning.
        ASSERT_TRUE(overlays.blocking()) << c.what;
        overlays.update(c.watch);
        // Watching to the end does not answer by itself: in both cases the player still has to
        // close the ad.
        EXPECT_FALSE(answered) << c.what << ": answered before the player did anything";
        // The back action stands for the player closing the ad, and its result tells that the
        // overlay took it.
        EXPECT_TRUE(overlays.back()) << c.what;
        ASSERT_TRUE(answered) << c.what;
        // The same action gives different outcomes depending on the time watched alone, and the
        // reward hangs on this value.
        EXPECT_EQ(choice == sdk::ViewerChoice::Watched, c.earned) << c.what;
        EXPECT_FALSE(overlays.blocking()) << c.what;
    }
    // The overlay is a local object and was installed for the whole process, so it has to be taken
    // out before it goes.
    overlays.uninstall();
}

// ---- the bullet camera, played in the game's own scene ---------------------------------

// The final shot of mode 1 level 1 driven through the player's controls, with
// a picture of each phase: the creep out of the muzzle, the end of the swing,
// the circling before and after the contact.
class BulletCameraShellTest : public ShellRenderTest {
protected:
    // Replaces the base setup instead of extending it: the scene building option keeps its default
    // and no assembly is left open, as these tests load the game's own scenes through the console.
    void SetUp() override {
        ASSERT_TRUE(setupError_.empty()) << setupError_;
        RuntimeOptions o;
        o.memoryStore = true;
        o.screenWidth = kW;
        o.screenHeight = kH;
        runtime_ = std::make_unique<GameRuntime>(o);
        console_ = std::make_unique<console::Console>(*runtime_);
    }
    void TearDown() override {
        // The console works on the runtime by reference, so it must go before the base class
        // destroys the runtime.
        console_.reset();
        ShellRenderTest::TearDown();
    }
    // Runs console lines; a line that cannot run fails the test.
    void play(std::initializer_list<std::string_view> lines) {
        for (std::string_view line : lines) {
            // Gives each line a running number, which goes on across calls, so replies refer to a
            // line's place in the whole test.
            const console::Reply r = console_->execute(line, ++line_);
            // An error and a failed expectation are told apart, but both end the list. The
            // assertion leaves only this helper; the test itself goes on, marked as failed.
            ASSERT_NE(r.kind, console::Reply::Kind::Error) << line << ": " << r.line;
            ASSERT_NE(r.kind, console::Reply::Kind::Fail) << line << ": " << r.line;
        }
    }
    Picture shoot(const std::string& name) {
        // Draws the state as the last console line left it, without a frame, so taking a picture
        // does not move the cinematic on.
        renderer_->draw(engine(), nullptr, kW, kH, 0.0);
        std::vector<unsigned char> px;
        renderer_->readPixels(kW, kH, px);
        Picture p(kW, kH, std::move(px));
        keep(p, name);
        return p;
    }
    GameObject* object(std::string_view name) {
        // Records a failure when the name is missing but still returns null, so callers that go on
        // have to check the result or be sure of the object.
        GameObject* g = engine().findAny(name);
        EXPECT_NE(g, nullptr) << name;
        return g;
    }
    // Where the screen's camera shows a world point (pixels, bottom left; z in front).
    glm::vec3 onScreen(std::string_view name) {
        const Camera* cam = Camera::top();
        GameObject* g = object(name);
        // The point (-1, -1, -1) counts as behind the camera, so a missing object fails both frame
        // checks below and does not pass by chance.
        if (!cam || !g) return glm::vec3(-1.f);
        return cam->worldToScreenPoint(g->transform().position(), kW, kH);
    }
    // z must be positive, because a point behind the camera can also project to coordinates inside
    // the picture.
    static bool inFrame(glm::vec3 s) { return s.z > 0.f && s.x >= 0.f && s.x < kW && s.y >= 0.f && s.y < kH; }
    static bool inMiddleThird(glm::vec3 s) {
        // At this size the middle third runs from x 213 to 427 and from y 120 to 240.
        return s.z > 0.f && std::abs(s.x - kW * 0.5f) < kW / 6.f && std::abs(s.y - kH * 0.5f) < kH / 6.f;
    }
    // No on-screen control, crosshair or HUD is drawn: nothing of theirs is in
    // the UI's draw list, and the FIRE button's place shows the scene.
    void expectNoControls(const Picture& p, const char* phase) {
        std::vector<UiDrawItem> items;
        engine().service<EventSystem>().collectDrawList(items);
        // Walks from each drawn item up through its parents, so a control nested at any depth is
        // found by the name of its root.
        for (const UiDrawItem& it : items)
            for (const GameObject* g = it.object; g; g = g->parent())
                EXPECT_TRUE(g->name() != "TouchControlsRoot" && g->name() != "FPSCanvas" &&
                            g->name() != "Gameplaycanves")
                    << phase << ": " << it.object->name() << " is drawn";
        GameObject* fire = object("FireButton");
        ASSERT_NE(fire, nullptr);
        // The button's rect is still computed while it is not drawn, which gives the exact place
        // to examine in the picture.
        const ScreenRect r = fire->getComponent<UIRect>()->computeRect();
        auto buttonRed = [](Rgb c) { return c.r > 150 && c.g < 90 && c.b < 90; };
        // The draw list could be empty while old pixels remain, so the picture itself is examined
        // as well. A few red pixels of the scene are allowed.
        EXPECT_LT(p.fraction(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.x + r.w),
                             static_cast<int>(r.y + r.h), buttonRed),
                  0.05)
            << phase << ": the FIRE button's place";
    }

    std::unique_ptr<console::Console> console_;
    int line_ = 0;
};

TEST_F(BulletCameraShellTest, TheFourPhasesFrameTheBulletAndKeepTheVictimInTheMiddle) {
    play({"set LevelSelection.LoadLevel 1", "load VantoraxGameplay", "run 4.1",
          "press object.ObjectiveStartBtn", "run 1"});
    // Taken with the controls on screen. It shows that the test for the red FIRE button finds it
    // when it is there, which gives the later checks for its absence their worth.
    Picture playing = shoot("bulletcam-0-aim");
    GameObject* fire = object("FireButton");
    ASSERT_NE(fire, nullptr);
    {
        const ScreenRect r = fire->getComponent<UIRect>()->computeRect();
        EXPECT_GT(playing.fraction(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.x + r.w),
                                   static_cast<int>(r.y + r.h), [](Rgb c) { return c.r > 150 && c.g < 90; }),
                  0.3)
            << "while playing the FIRE button is there";
    }
    // Just one frame after the shot, so the next picture is the very first of the cinematic.
    play({"aim object.Enemy1_1_Head", "input fire tap", "frames 1", "expect WeaponBehavior.lookat == true"});

    // The first frame of the cinematic: the projectile's camera, and nothing
    // the player's camera carries (the muzzle flash once showed as a white square).
    Picture first = shoot("bulletcam-first-frame");
    // The screen's camera must have changed within that frame; otherwise the player's view would
    // show for one frame with its controls gone.
    EXPECT_NE(Camera::top(), Camera::main());
    EXPECT_EQ(&Camera::top()->gameObject(), object("BulletCamera"));
    auto white = [](Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; };
    EXPECT_LT(first.fraction(0, 0, kW, kH, white), 0.002) << "no white square";
    expectNoControls(first, "first frame");

    // Creep: the bullet in the foreground, the target straight ahead.
    play({"run 1.5", "expect WeaponBehavior.move == false", "expect WeaponBehavior.movefast == false"});
    // The two flags checked before this picture place it in the opening phase, before the bullet
    // starts to move on.
    Picture creep = shoot("bulletcam-1-creep");
    const glm::vec3 bullet = onScreen("BulletModel");
    EXPECT_TRUE(inFrame(bullet)) << "the bullet at " << bullet.x << ", " << bullet.y;
    // A patch of 12 x 12 pixels round the projected position. More than half of it must be copper
    // coloured, so the model is not only in the scene but visible there.
    EXPECT_GT(creep.fraction(static_cast<int>(bullet.x) - 6, static_cast<int>(bullet.y) - 6,
                             static_cast<int>(bullet.x) + 6, static_cast<int>(bullet.y) + 6,
                             [](Rgb c) { return c.r > c.b + 60 && c.r > 120; }),
              0.5)
        << "the copper bullet is drawn where it is";
    EXPECT_TRUE(inMiddleThird(onScreen("Enemy1_1_Head"))) << "the target ahead";
    expectNoControls(creep, "creep");

    // The swing ends on a side view: the bullet and the target both in frame.
    play({"until BulletDamage.Rotation == true 10", "until BulletDamage.Rotation == false 10"});
    // Waiting for the rotation flag to rise and then to fall takes the picture at the end of the
    // swing, however many frames it lasts. The 10 after each condition limits the wait.
    Picture swing = shoot("bulletcam-2-swing");
    ASSERT_EQ(engine().findAny("BulletModel") != nullptr, true);
    EXPECT_TRUE(inFrame(onScreen("BulletModel")));
    EXPECT_TRUE(inFrame(onScreen("Enemy1_1_Body"))) << "the target ahead";
    // Directions are brought to length 1, so that their dot product is the cosine of the angle
    // between them.
    const glm::vec3 side = glm::normalize(object("BulletCamera")->transform().forward());
    const glm::vec3 flight = glm::normalize(object("BulletCam")->transform().forward());
    // A camera looking along the flight would give an angle near 0. More than 10 degrees proves
    // that the view has left the line of fire.
    EXPECT_GT(glm::degrees(std::acos(glm::dot(side, flight))), 10.f)
        << "a view from the side, not from behind";
    expectNoControls(swing, "swing");

    // Detached and circling before the contact: the victim in the middle third.
    play({"until BulletDamage.instance.TargetFellow == true 10", "frames 4",
          "expect WeaponBehavior.lookat == true"});
    Picture before = shoot("bulletcam-3-circling");
    EXPECT_TRUE(inMiddleThird(onScreen("Enemy1_1_Body")));
    EXPECT_TRUE(inMiddleThird(onScreen("Enemy1_1_Head")));
    // Kept for the comparison at the end of the test, where the camera must have moved on from
    // here.
    const glm::vec3 camBefore = object("BulletCamera")->transform().position();
    expectNoControls(before, "circling");

    // After the contact the camera circles on, round the victim falling where
    // it was hit, with blood at the hit zone.
    play({"until WeaponBehavior.lookat == false 10", "expect BulletDamage.instance == null", "run 0.4"});
    Picture after = shoot("bulletcam-4-after-contact");
    // The bullet's own camera must still be in charge after the contact, although the bullet is
    // gone by then.
    EXPECT_EQ(Camera::top(), object("BulletCamera")->getComponent<Camera>());
    EXPECT_TRUE(inMiddleThird(onScreen("Enemy1_1_Body")));
    EXPECT_TRUE(object("Enemy1_1")->getComponent<fps::DeathFall>()->falling);
    // Red must exceed twice each other channel by 20 or more, so brown clothes or skin do not
    // count but dark red does.
    auto blood = [](Rgb c) { return c.r > 90 && c.r > 2 * c.g + 20 && c.r > 2 * c.b + 20; };
    // The middle ninth of the picture holds 213 x 120 = 25560 pixels, so 0.1 percent asks for
    // about 26 of them.
    EXPECT_GT(after.fraction(kW / 3, kH / 3, 2 * kW / 3, 2 * kH / 3, blood), 0.001)
        << "blood at the hit zone";
    expectNoControls(after, "after the contact");
    play({"run 1.5"});
    // Compares positions from before and after the contact, so a camera that stopped at the hit
    // would fail.
    EXPECT_GT(glm::distance(object("BulletCamera")->transform().position(), camBefore), 0.3f)
        << "still circling";
    EXPECT_TRUE(inMiddleThird(onScreen("Enemy1_1_Body"))) << "the victim lying in the middle";
}

// ---- the real binary, offscreen ----------------------------------------------------------

struct BinaryRun {
    // Stays at -1 until a command has run, so an unused result cannot be taken for success.
    int code = -1;
    std::string output;
};

// Sets the environment through `env` for this one command, leaving the test process untouched.
// Standard error is joined to the output so that messages of both kinds can be searched in one
// text.
BinaryRun runBinary(const std::string& args,
                    const std::string& env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy") {
    const vx::testing::CommandResult c =
        vx::testing::runCommand("env " + env + " '" + std::string(VX_BINARY) + "' " + args + " 2>&1");
    return {c.code, c.out};
}

// Runs the binary on a script written next to the screenshots, with a store of its own, so runs
// under different names do not share progress or settings.
BinaryRun runScript(const std::string& name, const std::string& lines) {
    const std::filesystem::path dir = shotDir();
    const std::filesystem::path script = dir / (name + ".vxs"), store = dir / (name + ".db");
    // A store left by an earlier run would make this one start as a returning player. The menu
    // script depends on a first start, with its privacy screen.
    std::filesystem::remove(store);
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before the binary opens it.
    std::ofstream(script) << lines;
    return runBinary(std::string(onGles() ? "--gles " : "") + "--script '" + script.string() + "' --store '" +
                     store.string() + "'");
}

bool accent(Rgb c) {  // the game's amber
    return c.r > 200 && c.g > 130 && c.g < 215 && c.b < 90;
}
bool good(Rgb c) {  // the game's green
    return c.g > 150 && c.g > c.r + 50 && c.g > c.b + 50;
}

// Checks that a screenshot exists, has the expected size and is not blank. The caller chooses how
// many colours it needs: 40 is enough for flat menus, while 3D scenes ask for 200.
void expectScreen(const std::string& name, double minColours = 40) {
    Picture p;
    ASSERT_TRUE(p.load((shotDir() / (name + ".png")).string())) << name << ".png was not written";
    EXPECT_EQ(p.width(), 1280);
    EXPECT_EQ(p.height(), 720);
    double stddev = 0;
    int colours = 0;
    p.variety(stddev, colours);
    // A picture in one plain colour has a spread of 0. Spread and colours are both tested, since
    // two flat areas would have spread but few colours.
    EXPECT_GT(stddev, 10.0) << name << " looks blank";
    EXPECT_GT(colours, minColours) << name << " looks blank";
}

// A script from lines, each "screenshot NAME" taking the picture NAME.png in the screenshots folder.
std::string shotScript(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) {
        const std::string line = l;
        // rfind with position 0 tests only the start of the line. The 11 below is the length of
        // "screenshot " with its space, so what remains is the bare name.
        if (line.rfind("screenshot ", 0) == 0)
            out += "screenshot " + (shotDir() / (line.substr(11) + ".png")).string() + "\n";
        else
            out += line + "\n";
    }
    return out;
}

bool bright(Rgb c) {  // white text
    return c.r > 200 && c.g > 200 && c.b > 200;
}

TEST(ShellBinaryTest, MenuScreensArePictured) {
    const std::string d = shotDir().string() + "/";
    // The script walks from the first start to the level list, with a wait before each picture so
    // that the screen has settled. The later screens can be reached only if each press before them
    // worked.
    const BinaryRun r = runScript("menus", shotScript({"boot",
                                                       "run 4",
                                                       "screenshot privacy",
                                                       "press object.PrivacyAcceptButton",
                                                       "until scene.active == MainMenu 20",
                                                       "run 1",
                                                       "screenshot menu",
                                                       "press object.SettingsButton",
                                                       "press object.SettingsTabCONTROLS",
                                                       "run 0.3",
                                                       "screenshot settings-controls",
                                                       "press object.SettingsTabGRAPHICS",
                                                       "run 0.3",
                                                       "screenshot settings-graphics",
                                                       "press object.SettingsBackButton",
                                                       "press object.PlayButton",
                                                       "run 1",
                                                       "screenshot store",
                                                       "press object.SelectButton",
                                                       "run 1",
                                                       "press object.ModeContinueButton",
                                                       "run 2.5",
                                                       "screenshot levels"}));
    // A press or condition that fails makes the binary end with an error code, and its output then
    // names the line. Without this the pictures below might be left over from an earlier run.
    ASSERT_EQ(r.code, 0) << r.output;
    for (const char* n : {"privacy", "menu", "settings-controls", "settings-graphics", "store", "levels"})
        expectScreen(n);

    Picture p;
    ASSERT_TRUE(p.load(d + "privacy.png"));
    // The accept button (green) right of centre, the title (amber) above.
    EXPECT_GT(p.fraction(700, 180, 920, 240, good), 0.4);
    // From here on the regions are in pixels of the 1280 x 720 picture, which at this size are
    // canvas units as well, counted from the bottom left.
    EXPECT_GT(p.fraction(480, 500, 800, 545, accent), 0.05);
    ASSERT_TRUE(p.load(d + "menu.png"));
    EXPECT_GT(p.fraction(480, 330, 800, 410, accent), 0.4) << "the PLAY button";
    EXPECT_GT(p.fraction(940, 650, 980, 690, accent), 0.2) << "the coin of the cash bar";
    ASSERT_TRUE(p.load(d + "settings-controls.png"));
    EXPECT_GT(p.fraction(545, 392, 620, 404, accent), 0.5) << "the look slider's fill at 1.0x of 0.2..3";
    // The value 1.0 lies (1.0 - 0.2) / 2.8 = 29 percent along the slider. The region to the right
    // of it must be nearly free of the fill's colour.
    EXPECT_LT(p.fraction(660, 392, 850, 404, accent), 0.05) << "and no further";
    EXPECT_GT(p.fraction(910, 385, 962, 410, accent), 0.1) << "the look speed's value";
    ASSERT_TRUE(p.load(d + "settings-graphics.png"));
    EXPECT_GT(p.fraction(830, 380, 940, 415, accent), 0.4) << "HIGH chosen (a 4 GB phone)";
    // Both options are examined, since a highlight on each of them would pass the first check
    // alone.
    EXPECT_LT(p.fraction(550, 380, 660, 415, accent), 0.1) << "LOW not chosen";
}

// The store with each gun on the stand, its icon in the list beside it: the
// icon is drawn from the same model, so the two show the gun's colours alike.
TEST(ShellBinaryTest, EveryGunOfTheStoreBesideItsIcon) {
    const std::string d = shotDir().string() + "/";
    std::string script =
        "boot\nrun 4\npress object.PrivacyAcceptButton\nuntil scene.active == MainMenu 20\nrun 1\n"
        "press object.PlayButton\nrun 1\n";
    // Each gun gets four steps: choose it, let the stand settle, turn the stand to a fixed angle,
    // and take the picture. The icon's rect is then printed for the test to read.
    for (int i = 0; i < 6; ++i)
        // The stand stopped side on for the picture.
        script += "press object.GunButton" + std::to_string(i) +
                  "\nrun 0.4\nset object.Turntable.Transform.localEulerAngles \"(0, 0, 0)\"\nscreenshot " +
                  d + "store-gun" + std::to_string(i) + ".png\nget object.GunIcon" + std::to_string(i) +
                  ".UIRect.screenRect\n";
    // One run for all six guns, so the pictures differ in the gun and its selection and not in the
    // state of the store.
    const BinaryRun r = runScript("store-guns", script);
    ASSERT_EQ(r.code, 0) << r.output;
    std::vector<Picture> shots(6);
    std::vector<std::array<int, 4>> icons(6);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(shots[i].load(d + "store-gun" + std::to_string(i) + ".png"));
        // This text must match the console's reply to the get line, up to the opening bracket. The
        // numbers are read from right behind it.
        const std::string key = "object.GunIcon" + std::to_string(i) + ".UIRect.screenRect = (";
        const std::size_t at = r.output.find(key);
        ASSERT_NE(at, std::string::npos) << r.output;
        float x, y, w, h;
        // All four numbers must be read; a changed format fails here and does not go on with
        // values that were never set.
        ASSERT_EQ(std::sscanf(r.output.c_str() + at + key.size(), "%f, %f, %f, %f", &x, &y, &w, &h), 4);
        icons[i] = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
    }
    // The stand's background is what most of the six pictures show at a pixel.
    const int sx0 = 300, sx1 = 840, sy0 = 180, sy1 = 560;
    // Scales the sum of colours so that its strongest channel is 1, which makes a large model and
    // a small icon comparable. The floor of 1 prevents a division by zero.
    auto hue = [](glm::dvec3 sum) { return sum / std::max({sum.r, sum.g, sum.b, 1.0}); };
    for (int i = 0; i < 6; ++i) {
        glm::dvec3 model(0.0), icon(0.0);
        int modelPixels = 0;
        // Every second pixel both ways is enough for a mean colour and cuts the six-way comparison
        // to a quarter.
        for (int y = sy0; y < sy1; y += 2)
            for (int x = sx0; x < sx1; x += 2) {
                const Rgb c = shots[i].at(x, y);
                // Counts how many of the other five pictures show nearly the same colour at this
                // pixel.
                int alike = 0;
                for (int k = 0; k < 6; ++k) alike += k != i && near(shots[k].at(x, y), c, 24) ? 1 : 0;
                // If four of the six pictures agree at a pixel, each of those four sees three
                // others like itself and takes it as background. The two that differ count it as
                // part of their gun.
                if (alike >= 3) continue;  // background
                model += glm::dvec3(c.r, c.g, c.b);
                ++modelPixels;
            }
        // The icon: what differs from the button's face around it.
        const auto [ix, iy, iw, ih] = icons[i];
        // One pixel inside the corner of the icon's rect is taken as the button's face. It is read
        // anew for each gun, as a chosen button may look different.
        const Rgb face = shots[i].at(ix + 1, iy + 1);
        int iconPixels = 0;
        for (int y = iy; y < iy + ih; ++y)
            for (int x = ix; x < ix + iw; ++x) {
                const Rgb c = shots[i].at(x, y);
                if (near(c, face, 30)) continue;
                icon += glm::dvec3(c.r, c.g, c.b);
                ++iconPixels;
            }
        // Both counts are asserted first, because a mean over a handful of stray pixels would make
        // the colour comparison meaningless.
        ASSERT_GT(modelPixels, 400) << "gun " << i << " is not on the stand";
        ASSERT_GT(iconPixels, 60) << "gun " << i << " has no icon";
        const glm::dvec3 a = hue(model), b = hue(icon);
        // The distance between the two scaled colours. Lighting and size may differ between stand
        // and list, so it allows 0.3 but not another finish.
        EXPECT_LT(glm::length(a - b), 0.3)
            << "gun " << i << ": the icon's colours " << b.r << "," << b.g << "," << b.b
            << " against the model's " << a.r << "," << a.g << "," << a.b;
    }
}

TEST(ShellBinaryTest, GameplayScreensArePictured) {
    const std::string d = shotDir().string() + "/";
    // Goes through one level up to a failure. At the end the timer is set to 1, so that the time
    // runs out within the wait of 3, and giving up the offer leads to the failed screen. The last
    // line checks the recorded reason.
    const BinaryRun r = runScript("gameplay", shotScript({"boot",
                                                          "set LevelSelection.LoadLevel 1",
                                                          "load VantoraxGameplay",
                                                          "run 5",
                                                          "screenshot objective",
                                                          "press object.ObjectiveStartBtn",
                                                          "run 2",
                                                          "screenshot hud",
                                                          "input zoom down",
                                                          "run 1.5",
                                                          "screenshot scope",
                                                          "input zoom up",
                                                          "input zoom tap",
                                                          "run 1",
                                                          "press object.PauseButton",
                                                          "run 0.5",
                                                          "screenshot pause",
                                                          "press object.ResumeButton",
                                                          "set LevelHandler.timer 1",
                                                          "until mission.state == offer 3",
                                                          "press object.TimeGiveUpButton",
                                                          "run 0.5",
                                                          "screenshot failed",
                                                          "expect mission.failReason == TIME"}));
    ASSERT_EQ(r.code, 0) << r.output;
    // These pictures hold a 3D scene, so they are asked for far more colours than the menus.
    for (const char* n : {"objective", "hud", "scope", "pause", "failed"}) expectScreen(n, 200);
    Picture p;
    ASSERT_TRUE(p.load(d + "hud.png"));
    // The band lies below the top row of the HUD, so sky may fill it. Only a third has to be blue,
    // as buildings can stand in front.
    EXPECT_GT(p.fraction(0, 560, 1280, 640, [](Rgb c) { return c.b > c.r && c.b > 150; }), 0.3) << "the sky";
    EXPECT_GT(p.fraction(1190, 635, 1245, 690, accent), 0.5) << "the pause button";
    EXPECT_GT(p.fraction(70, 675, 355, 690, good), 0.5) << "the health bar";
    EXPECT_GT(p.fraction(990, 645, 1160, 690, bright), 0.08) << "the clock, right of the top banner";
    ASSERT_TRUE(p.load(d + "scope.png"));
    // Near black and not exactly black, which leaves room for faint edges of the frame.
    auto black = [](Rgb c) { return luma(c) < 12; };
    // The lens is as wide as the picture is high, 720 pixels round x = 640, so it covers x 280 to
    // 1000. The two strips end at 250 and begin at 1010, clear of its rim.
    EXPECT_GT(p.fraction(0, 280, 250, 720, black), 0.98) << "the scope's left side";
    EXPECT_GT(p.fraction(1010, 110, 1060, 720, black), 0.98) << "the scope's right side";
    // The middle of the lens must show the scene; dark reticle lines may cover some of it, but not
    // half.
    EXPECT_LT(p.fraction(560, 300, 720, 420, black), 0.5) << "the lens";
    auto red = [](Rgb c) { return c.r > 140 && c.r > c.g + 60 && c.r > c.b + 60; };
    // The controls sit beside the lens on the black frame, so they have to be drawn over it.
    EXPECT_GT(p.fraction(1090, 170, 1210, 290, red), 0.5) << "FIRE beside the lens";
    EXPECT_GT(p.fraction(1190, 635, 1245, 690, accent), 0.5) << "the pause button beside the lens";
    EXPECT_GT(p.fraction(730, 48, 795, 76, bright), 0.04) << "the clock inside the lens";
    ASSERT_TRUE(p.load(d + "pause.png"));
    EXPECT_GT(p.fraction(540, 425, 740, 470, accent), 0.5) << "the resume button";
    ASSERT_TRUE(p.load(d + "failed.png"));
    EXPECT_GT(p.fraction(380, 416, 900, 460, bright), 0.03) << "the failure's reason";
}

// The menu, the HUD and the pause panel at the phones' shapes, each with a
// camera cut-out's safe area: the shell draws the cut-out at the left end, and
// the layout keeps clear of it (the layout test checks every element).
TEST(ShellBinaryTest, PhoneShapesWithACutOutArePictured) {
    const std::string d = shotDir().string() + "/";
    // Width and height of the screen, with the width of the strip that the layout must leave free
    // at the cut-out.
    struct Shape {
        int w, h, safe;
    } shapes[] = {{1920, 1080, 80}, {2400, 1080, 80}, {2778, 1284, 95}, {2048, 1536, 114}};
    for (const Shape& s : shapes) {
        const std::string tag = "phone-" + std::to_string(s.w) + "x" + std::to_string(s.h);
        const BinaryRun r =
            runBinary(std::string(onGles() ? "--gles " : "") + "--window " + std::to_string(s.w) + "x" +
                      std::to_string(s.h) + " --safe-area " + std::to_string(s.safe) + " --script '" +
                      [&] {
                          // The script is written while the command's text is being put together,
                          // so it exists before the command runs.
                          const std::filesystem::path script = shotDir() / (tag + ".vxs");
                          // The script marks the first opening as done and loads the menu
                          // directly, so no run has to pass the privacy screen. One run then takes
                          // all three pictures of a shape.
                          std::ofstream(script)
                              << "set pref.int.firstopen 1\nload MainMenu\nrun 1\nscreenshot " << d << tag
                              << "-menu.png\nset LevelSelection.LoadLevel 1\nload VantoraxGameplay\nrun 5\n"
                                 "press object.ObjectiveStartBtn\nrun 2\nscreenshot "
                              << d << tag << "-hud.png\npress object.PauseButton\nrun 0.5\nscreenshot " << d
                              << tag << "-pause.png\n";
                          return script.string();
                      }() +
                      "' --store '" + (shotDir() / (tag + ".db")).string() + "'");
        ASSERT_EQ(r.code, 0) << tag << ": " << r.output;
        for (const char* screen : {"-menu", "-hud", "-pause"}) {
            Picture p;
            ASSERT_TRUE(p.load(d + tag + screen + ".png")) << tag << screen;
            // The size must be the window's own, to the pixel; a picture scaled from another shape
            // would hide mistakes in the layout.
            EXPECT_EQ(p.width(), s.w) << tag << screen;
            EXPECT_EQ(p.height(), s.h) << tag << screen;
            double stddev = 0;
            int colours = 0;
            p.variety(stddev, colours);
            // Only the number of colours is tested here. The exact places of the elements differ
            // from shape to shape.
            EXPECT_GT(colours, 40) << tag << screen << " looks blank";
            // The cut-out: black at the left end, half way up.
            EXPECT_GT(
                p.fraction(0, s.h / 2 - 20, s.safe / 3, s.h / 2 + 20, [](Rgb c) { return luma(c) < 8; }),
                0.95)
                << tag << screen;
        }
    }
}

// One picture of each place, as the player sees it on the first level there
// (levels 1 to 8 of each mode are at its eight places).
TEST(ShellBinaryTest, PlacesArePictured) {
    const std::string d = shotDir().string() + "/";
    std::string lines;
    std::vector<std::string> names;
    // Two modes with eight levels each make 16 pictures, and all their lines go into one script.
    for (int mode = 1; mode <= 2; ++mode)
        for (int level = 1; level <= 8; ++level) {
            const std::string name = "place-" + std::to_string(mode) + "-" + std::to_string(level);
            names.push_back(name);
            // The second scene's name contains a space and therefore needs quotes, or the console
            // would read it as two words. Three frames after the start are enough, since only the
            // place matters here.
            lines += "set LevelSelection.LoadLevel " + std::to_string(level) + "\nload " +
                     (mode == 1 ? "VantoraxGameplay" : "\"Vize Vari\"") +
                     "\nrun 4.1\npress object.ObjectiveStartBtn\nframes 3\nscreenshot " + d + name + ".png\n";
        }
    // All places are loaded one after another in the same process, so the run also shows that each
    // level starts properly after the one before.
    const BinaryRun r = runScript("places", lines);
    ASSERT_EQ(r.code, 0) << r.output;
    // Checked only after the whole run, and every name is tried, so one blank place does not hide
    // another.
    for (const std::string& n : names) expectScreen(n, 200);
}

TEST(ShellBinaryTest, ScreenshotErrorsAreReported) {
    // The folder does not exist, so the picture cannot be written. The failing line is the second,
    // and the message has to carry that number.
    const BinaryRun bad = runScript("badpath", "boot\nscreenshot /nonexistent-dir/x.png\n");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.output.find("ERROR line 2: screenshot: cannot write"), std::string::npos) << bad.output;
    const std::filesystem::path script = shotDir() / "headless.vxs";
    std::ofstream(script) << "screenshot x.png\n";
    // A headless run has no renderer, so the same command must fail with its own message and must
    // not be passed over in silence.
    const BinaryRun headless = runBinary("--headless --script '" + script.string() + "'");
    EXPECT_EQ(headless.code, 1);
    EXPECT_NE(headless.output.find("no renderer in a headless run"), std::string::npos) << headless.output;
}

TEST(ShellBinaryTest, WithoutADisplayTheDemoRunsInstead) {
    // The second argument replaces the default environment: the three -u entries take away each
    // way to find a display, even when the machine running the tests has one. No options are
    // given, as when a player starts the game.
    const BinaryRun r =
        runBinary("", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(r.code, 0) << r.output;
    // rfind at position 0 asks for the notice at the very start of the output, before anything the
    // demo prints.
    EXPECT_EQ(r.output.rfind("vantorax: no display found", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("scene.active = VantoraxGameplay"), std::string::npos) << r.output;
    // The two state lines show that the demo reached the game scene and ended there in the paused
    // state.
    EXPECT_NE(r.output.find("mission.state = paused"), std::string::npos) << r.output;
    // A tour, not a test run: no pass count at the end, and the game's progress lines stay in its log.
    EXPECT_EQ(r.output.find(" passed, "), std::string::npos) << r.output;
    // The output is meant for a person reading it, so lines of the game's log must not be mixed
    // in.
    EXPECT_EQ(r.output.find("Loading Ad"), std::string::npos) << r.output;
}

TEST(ShellOptionsTest, ShellOptionsAreTakenOutAndCheckedBeforeTheConsoleSeesTheRest) {
    // Each case gives a command line and what must be left of it. Options of the shell are removed
    // with their values, while others, such as --seed, stay in their order. For refused lines only
    // the failure counts, so their remaining fields are blank.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::vector<std::string> rest;
        int w, h, fps;
        bool fullscreen;
        std::string script;
    } cases[] = {
        {{"vx", "--window", "800x600", "--seed", "3"}, true, {"vx", "--seed", "3"}, 800, 600, 0, false, ""},
        {{"vx", "--fullscreen", "--fps", "30"}, true, {"vx"}, 0, 0, 30, true, ""},
        {{"vx", "--script", "a.vxs"}, true, {"vx"}, 0, 0, 0, false, "a.vxs"},
        {{"vx", "--headless", "--script", "a.vxs"},
         true,
         {"vx", "--headless", "--script", "a.vxs"},
         0,
         0,
         0,
         false,
         ""},
        {{"vx", "--window", "12x9"}, false, {}, 0, 0, 0, false, ""},
        {{"vx", "--window"}, false, {}, 0, 0, 0, false, ""},
        {{"vx", "--fps", "0"}, false, {}, 0, 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        // Works on a copy, as the function removes the options it takes from the list it is given.
        std::vector<std::string> args = c.args;
        ShellOptions o;
        std::string error;
        // The message names the first option of the case, since the table has no names of its own.
        ASSERT_EQ(takeShellOptions(args, o, error), c.ok) << c.args[1];
        if (!c.ok) {
            // A refused line must come with an explanation. What is left in the list is not
            // checked then.
            EXPECT_FALSE(error.empty());
            continue;
        }
        // The whole list is compared, program name included. In the headless case --script has to
        // stay in it, because the console and not the shell then runs the script.
        EXPECT_EQ(args, c.rest);
        // A size of 0 means that none was given on the command line, and likewise 0 for the frame
        // cap.
        EXPECT_EQ(o.windowWidth, c.w);
        EXPECT_EQ(o.windowHeight, c.h);
        EXPECT_EQ(o.fpsCap, c.fps);
        EXPECT_EQ(o.fullscreen, c.fullscreen);
        EXPECT_EQ(o.script, c.script);
    }
    std::vector<std::string> args{"vx", "--gles", "--seed", "2"};
    ShellOptions o;
    std::string error;
    // --gles takes no value, so the option behind it has to survive untouched.
    ASSERT_TRUE(takeShellOptions(args, o, error));
    EXPECT_TRUE(o.gles);
    EXPECT_EQ(args, (std::vector<std::string>{"vx", "--seed", "2"}));
}

}  // namespace
}  // namespace vx::shell
