/*
 * Assembles menu widgets from the shared scene-building primitives: a helper creates objects under
 * the given parent, then overrides colours, sprites or rect fields on what comes back. Both button
 * styles go through makePrimaryButton and bind, while the slider and the stat bar lay a fill over
 * a track. No state is kept between calls. Child names are built from the widget's own name, and
 * makeSecondaryButton relies on that to find its label.
 */
#include "scenes/MenuWidgets.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/UIRect.h"

namespace vx::scenes::menu {

GameObject* makeScreen(GameObject* parent, std::string name, bool background) {
    GameObject* screen = makeStretched(parent, name);
    if (background) {
        screen->addComponent<Image>()->color = colors::Background;
        Image* glow = makeImage(screen, name + "Glow", anchor::TopCenter, {0.f, 0.f}, {1280.f, 520.f},
                                colors::BackgroundGlow, "gradient");
        glow->raycastTarget = false;
        // Anchoring to both top corners makes the glow follow the screen's width. With stretched
        // anchors sizeDelta is added to the anchored span, so x = 0 means exactly the parent's
        // width, replacing the fixed 1280, and 520 stays the height.
        glow->gameObject().getComponent<UIRect>()->anchorMin = {0.f, 1.f};
        glow->gameObject().getComponent<UIRect>()->anchorMax = {1.f, 1.f};
        glow->gameObject().getComponent<UIRect>()->sizeDelta = {0.f, 520.f};
    }
    return screen;
}

GameObject* makeDialog(GameObject* parent, std::string name, glm::vec2 boxSize, GameObject** box) {
    GameObject* dialog = makeModal(parent, std::move(name), boxSize, box);
    dialog->getComponent<Image>()->color = colors::DialogShade;
    // A caller that passes no `box` still gets the shade; only the box styling is skipped. The
    // dialog's own Image is used unchecked above, so makeModal must return an object that has one.
    if (box && *box) {
        Image* image = (*box)->getComponent<Image>();
        image->sprite = "panel";
        image->color = colors::Card;
    }
    return dialog;
}

Text* makeTitle(GameObject* parent, std::string name, std::string text) {
    return makeLabel(parent, std::move(name), std::move(text), anchor::TopCenter, {0.f, -86.f}, {900.f, 64.f},
                     kTitleSize, palette::White, TextAlignment::MiddleCenter, true);
}

Text* makeLabel(GameObject* parent, std::string name, std::string text, glm::vec2 anchorPoint,
                glm::vec2 position, glm::vec2 size, int fontSize, glm::vec4 color, TextAlignment alignment,
                bool bold) {
    Text* t = makeText(parent, std::move(name), std::move(text), anchorPoint, position, size, fontSize,
                       alignment, color);
    t->bold = bold;
    return t;
}

// Appends to the click list, so repeated calls add up rather than replace an earlier binding.
void bind(Button& button, const Binding& b) {
    ButtonBinding binding;
    binding.target = b.target;
    binding.arg = b.arg;
    binding.hasArg = b.hasArg;
    binding.targetObject = b.targetObject;
    button.onClick.push_back(std::move(binding));
}

Button* makePrimaryButton(GameObject* parent, std::string name, std::string label, glm::vec2 anchorPoint,
                          glm::vec2 position, glm::vec2 size, const std::vector<Binding>& bindings,
                          glm::vec4 color) {
    Button* button =
        makeButton(parent, std::move(name), std::move(label), anchorPoint, position, size, {}, color);
    for (const Binding& b : bindings) bind(*button, b);
    return button;
}

Button* makeSecondaryButton(GameObject* parent, std::string name, std::string label, glm::vec2 anchorPoint,
                            glm::vec2 position, glm::vec2 size, const std::vector<Binding>& bindings) {
    // `name` is copied here, not moved, because the label lookup below still needs it.
    Button* button = makePrimaryButton(parent, name, std::move(label), anchorPoint, position, size, bindings,
                                       colors::Secondary);
    // The label is the child called name + "Label", such as "StoreBackButtonLabel" for
    // "StoreBackButton". If that name is not found, the label silently keeps the colour makeButton
    // gave it.
    if (Transform* t = button->transform().find(name + "Label"))
        if (auto* text = t->gameObject().getComponent<Text>()) text->color = palette::White;
    return button;
}

Slider* makeSlider(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                   glm::vec2 size) {
    Image* track = makeImage(parent, name, anchorPoint, position, size, colors::Track, "pill");
    GameObject& g = track->gameObject();
    auto* slider = g.addComponent<Slider>();

    GameObject* fillArea = makeStretched(&g, name + "Fill");
    auto* fill = fillArea->addComponent<Image>();
    fill->color = palette::Accent;
    fill->sprite = "pill";
    // Fill and handle ignore raycasts, so a press lands on the track, the object that carries the
    // Slider.
    fill->raycastTarget = false;
    slider->fillRect = fillArea->getComponent<UIRect>();

    Image* handle = makeImage(&g, name + "Handle", anchor::MiddleLeft, {0.f, 0.f},
                              {size.y * 1.6f, size.y * 1.6f}, palette::White, "circle");
    handle->raycastTarget = false;
    // A centred pivot puts the middle of the handle, not its edge, at the slider's value. Its side
    // is 1.6 times the track height: 32 for a height of 20.
    handle->gameObject().getComponent<UIRect>()->pivot = {0.5f, 0.5f};
    slider->handleRect = handle->gameObject().getComponent<UIRect>();
    return slider;
}

GameObject* makeFrame(GameObject* parent, std::string name, float thickness, glm::vec4 color) {
    GameObject* frame = makeStretched(parent, name);
    // Edges anchored to the sides of the parent: bottom, top, left, right.
    const struct {
        // Equal min and max on one axis pin the strip to that side, and the pivot on the same side
        // makes it grow inward. For "Top", y is 1 in all three, so a thickness of 3 covers the
        // topmost 3 units, while x runs from 0 to 1 with no extra width.
        const char* side;
        glm::vec2 min, max, pivot, size;
    } edges[] = {
        {"Bottom", {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, thickness}},
        {"Top", {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, thickness}},
        {"Left", {0.f, 0.f}, {0.f, 1.f}, {0.f, 0.5f}, {thickness, 0.f}},
        {"Right", {1.f, 0.f}, {1.f, 1.f}, {1.f, 0.5f}, {thickness, 0.f}},
    };
    for (const auto& e : edges) {
        GameObject* g = makeStretched(frame, name + e.side);
        UIRect* r = g->getComponent<UIRect>();
        r->anchorMin = e.min;
        r->anchorMax = e.max;
        r->pivot = e.pivot;
        r->sizeDelta = e.size;
        auto* image = g->addComponent<Image>();
        image->color = color;
        image->raycastTarget = false;
    }
    return frame;
}

// Returns the fill, not the track; callers change the shown length through its fill amount, since
// its rect stays stretched over the whole track. It starts empty.
Image* makeStatBar(GameObject* parent, std::string name, glm::vec2 anchorPoint, glm::vec2 position,
                   glm::vec2 size, glm::vec4 color) {
    Image* track = makeImage(parent, name, anchorPoint, position, size, colors::Track, "pill");
    track->raycastTarget = false;
    GameObject* f = makeStretched(&track->gameObject(), name + "Fill");
    auto* fill = f->addComponent<Image>();
    fill->color = color;
    fill->sprite = "pill";
    fill->raycastTarget = false;
    fill->fillMethod = FillMethod::Horizontal;
    fill->clampFillAmount = true;
    fill->setFillAmount(0.f);
    return fill;
}

}  // namespace vx::scenes::menu
