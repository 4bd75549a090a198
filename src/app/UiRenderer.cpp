/*
 * Turns the event system's draw list into sprite and text calls on a UiPainter, one item after
 * another in list order. prepare() stores the list and searches it for an opaque image over the
 * whole screen; draw() then starts at that image and skips what lies beneath. Per item, draw()
 * works out a clip rect, canvas scale and button tint, which the image and text of that item
 * share. The stored items point at live UI objects, so prepare() has to run before draw() while
 * those objects still exist.
 */
#include "app/UiRenderer.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/UIControls.h"

namespace vx::shell {

namespace {

// Counts g itself as under the ancestor. maxDepth limits how many objects are tested: with 3, g,
// its parent and its grandparent.
bool isUnder(const GameObject* g, const GameObject* ancestor, int maxDepth = 32) {
    for (; g && maxDepth-- > 0; g = g->parent())
        if (g == ancestor) return true;
    return false;
}

}  // namespace

void UiRenderer::prepare(Engine& engine, int w, int h) {
    engine.service<EventSystem>().collectDrawList(items_);
    cover_ = 0;
    // Runs from the last item back, so the first match is the topmost cover and hides the most.
    for (std::size_t i = items_.size(); i-- > 0;) {
        const UiDrawItem& it = items_[i];
        const Image* im = it.image;
        // Only a plain, unrotated, unfilled colour is sure to paint its whole rect; a named sprite
        // may have transparent parts.
        if (!im || im->color.a < 0.999f || !im->sprite.empty() || im->fillMethod != FillMethod::None ||
            it.rotationDegrees != 0.f)
            continue;
        const ScreenRect& r = it.screen;
        if (r.x <= 0.f && r.y <= 0.f && r.x + r.w >= static_cast<float>(w) &&
            r.y + r.h >= static_cast<float>(h)) {
            // Stored one higher so 0 can mean none: a cover at index 4 gives 5, and draw() starts
            // at 4.
            cover_ = i + 1;
            break;
        }
    }
}

void UiRenderer::draw(Engine& engine, UiPainter& painter, glm::vec2 hover) {
    EventSystem& events = engine.service<EventSystem>();
    if (items_.empty()) return;

    // Scroll views: the content's parent clips the list.
    viewports_.clear();
    for (Component* c : engine.components()) {
        auto* bar = dynamic_cast<Scrollbar*>(c);
        if (!bar || !bar->isActiveAndEnabled()) continue;
        UIRect* content = bar->content.get();
        if (!content || !content->gameObject().parent()) continue;
        GameObject* port = content->gameObject().parent();
        if (UIRect* pr = port->getComponent<UIRect>()) viewports_.push_back({port, pr->computeRect()});
    }

    GameObject* pressed = nullptr;
    if (GameObject* p = events.pressObject())
        if (Button* b = p->getComponent<Button>(); b && b->isPressed()) pressed = p;
    GameObject* hovered = nullptr;
    // No hover while a press is held. The walk up from the picked object lets a pointer over a
    // label light the button around it.
    if (hover.x >= 0.f && !events.isPressed())
        for (GameObject* g = events.pick(hover.x, hover.y); g; g = g->parent())
            if (Button* b = g->getComponent<Button>(); b && b->isActiveAndEnabled() && b->interactable) {
                hovered = g;
                break;
            }
    ScreenRect pressedRect{};
    if (pressed)
        if (UIRect* r = pressed->getComponent<UIRect>()) pressedRect = r->computeRect();

    Canvas* lastRoot = nullptr;
    float scale = 1.f;
    for (std::size_t index = cover_ ? cover_ - 1 : 0; index < items_.size(); ++index) {
        const UiDrawItem& it = items_[index];
        if (!it.image && !it.text) continue;
        // The scale is looked up again only when the root canvas differs from the previous item's.
        if (Canvas* root = it.rect->rootCanvas(); root != lastRoot) {
            lastRoot = root;
            scale = root ? root->scaleFactor() : 1.f;
        }
        Clip clip;
        // The viewport's own object is left unclipped; for its descendants the first matching
        // viewport wins.
        for (const Viewport& v : viewports_)
            if (it.object != v.object && isUnder(it.object, v.object)) {
                clip.rect = v.rect;
                break;
            }
        ScreenRect rect = it.screen;
        glm::vec4 tint{1.f};
        // Pressed buttons (and their labels) shrink a little and darken.
        if (pressed && isUnder(it.object, pressed, 3)) {
            const glm::vec2 c = pressedRect.center();
            const float k = 0.95f;
            // Scales about the button's centre, not the item's, so labels keep their place on the
            // face. With the centre at x 100, a rect from 60 to 140 becomes 62 to 138.
            rect = {c.x + (rect.x - c.x) * k, c.y + (rect.y - c.y) * k, rect.w * k, rect.h * k};
            tint = {0.78f, 0.78f, 0.78f, 1.f};
        } else if (hovered && it.object == hovered) {
            tint = {1.1f, 1.1f, 1.1f, 1.f};
        }
        // Multiplies into any press or hover tint, and affects only items on the button's own
        // object, not its child labels.
        if (Button* b = it.object->getComponent<Button>(); b && !b->interactable)
            tint *= glm::vec4(0.6f, 0.6f, 0.6f, 0.8f);

        if (Image* im = it.image; im && im->color.a > 0.f) {
            SpriteDraw d;
            d.rect = rect;
            // The hover tint of 1.1 can exceed 1, so the product is capped; a white face looks the
            // same hovered.
            d.color = glm::min(im->color * tint, glm::vec4(1.f));
            d.rotationDegrees = it.rotationDegrees;
            d.scale = scale;
            d.fill = im->fillMethod;
            d.fillAmount = im->visibleFill();
            d.fillOrigin = im->fillOrigin;
            d.fillClockwise = im->fillClockwise;
            d.preserveAspect = im->preserveAspect;
            d.clip = clip;
            // A pointer, so the rounded sprite can replace it below. A panel counts as full-screen
            // only when both sides reach 90%: on 1000 by 500, 950 by 460 stays square and 950 by
            // 300 is rounded.
            const Sprite* s = &painter.sprites().find(im->sprite);
            // Plain panels that are not full-screen get softly rounded corners.
            if (im->sprite.empty() && im->fillMethod == FillMethod::None && it.rotationDegrees == 0.f &&
                std::min(rect.w, rect.h) >= 12.f &&
                (rect.w < 0.9f * painter.screenWidth() || rect.h < 0.9f * painter.screenHeight()))
                s = &painter.sprites().byKey("soft");
            painter.sprite(*s, d);
        }
        if (Text* t = it.text; t && !t->text.empty() && t->color.a > 0.f) {
            TextDraw d;
            d.rect = rect;
            // The font shrinks by the same 0.95 as the rect, keeping the label in proportion to
            // its pressed button.
            d.px = static_cast<float>(t->fontSize) * scale *
                   (pressed && isUnder(it.object, pressed, 3) ? 0.95f : 1.f);
            glm::vec4 color = t->color;
            // A label that would vanish into its button's colour switches to
            // white or near-black, whichever reads better.
            if (GameObject* parent = it.object->parent(); parent && parent->getComponent<Button>())
                if (const Image* face = parent->getComponent<Image>();
                    face && face->enabled() && face->color.a > 0.5f) {
                    auto lum = [](glm::vec4 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
                    // A face of (0.2, 0.4, 0.8) has luminance 0.384 and grey 0.3 text has 0.3; the
                    // gap of 0.084 is under 0.3 and the face is below 0.5, so the text turns
                    // white, keeping its alpha.
                    const float bg = lum(face->color), fg = lum(color);
                    if (std::abs(bg - fg) < 0.3f)
                        color = bg < 0.5f ? glm::vec4(1.f, 1.f, 1.f, color.a)
                                          : glm::vec4(0.06f, 0.07f, 0.09f, color.a);
                }
            // Every tint has equal red, green and blue, so red stands for all three; capping it at
            // 1 keeps hover from brightening text.
            d.color = glm::min(color * glm::vec4(glm::vec3(std::min(tint.r, 1.f)), tint.a), glm::vec4(1.f));
            d.alignment = t->alignment;
            d.bold = t->bold;
            d.rotationDegrees = it.rotationDegrees;
            d.clip = clip;
            painter.text(t->text, d);
        }
    }
}

}  // namespace vx::shell
