// On-screen controls: a canvas in screen space, with buttons, text labels and images.
// Controls are laid out by a UiRect: an anchor on the screen (0..1 each way, origin bottom
// left), an offset and a size in reference pixels scaled to the screen height; the size
// also scales with the object's scale.
#pragma once

#include "Object.h"
#include "Reflect.h"

#include <span>
#include <string>

namespace paw {

// Screen rectangle of a control. The canvas scales reference pixels by
// screen height / referenceHeight, so a control keeps its share of the screen.
class UiRect : public Component {
    PAW_COMPONENT(UiRect)
  public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 offset; // reference pixels from the anchor to the rectangle's centre
    Vec2 size{100, 100};
    bool raycastTarget = true; // counts for the over-control test
    // Controls of a higher order lie over those of a lower one (a cover over the scene's
    // buttons); within one order, later objects lie over earlier ones.
    int sortingOrder = 0;
    struct Rect {
        Vec2 min, max;
    };
    Rect screenRect(Vec2 resolution) const;
    // The order the control lies in: its own, or else that of the nearest control around
    // it that sets one, so a panel's buttons lie where the panel lies.
    int canvasOrder() const;
    // Whether this control lies over the other one (a higher order, or the same order and
    // a later object). The draw pass and the over-control test both follow it.
    bool liesOver(const UiRect& other) const;
    static constexpr float kReferenceHeight = 720.0f;
};

class Button : public Component {
    PAW_COMPONENT(Button)
  public:
    bool interactable = true;
    Binding onPress;      // the operation the press calls (every button on the control)
    bool pressed = false; // a finger is down on it (for the pressed look)
};

class Text : public Component {
    PAW_COMPONENT(Text)
  public:
    std::string text;
    float fontSize = 32; // reference pixels
    Color color{0.2f, 0.15f, 0.12f, 1};
};

enum class FillMethod { None = 0, Horizontal = 1, Radial = 2 };
std::span<const char* const> enumNames(FillMethod*);

class Image : public Component {
    PAW_COMPONENT(Image)
  public:
    std::string sprite;
    Color color;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
};

struct Touch;

// Runs the controls: the over-control test and button presses (a press fires when the
// finger that went down on a button lifts over it). It keeps the list of controls (each
// object's first UiRect) in the order their objects were made, so the over-control test
// looks at controls only, not at every object.
class UiSystem {
  public:
    explicit UiSystem(World& world) : world_(world) {}
    // The topmost control with a raycast target under a screen point, or null: among the
    // enabled ones on active objects, the one that lies over the others (UiRect::liesOver),
    // so a finger reaches what is drawn on top.
    UiRect* controlAt(Vec2 screen) const;
    bool isOverControl(Vec2 screen) const { return controlAt(screen) != nullptr; }
    void processTouches(const std::vector<Touch>& touches);
    // The controls, by their objects' creation order (checking tools: each must be live).
    const std::vector<UiRect*>& controls() const { return controls_; }

  private:
    friend class World;
    // A UiRect was added to an object (only an object's first one counts).
    void controlAdded(UiRect& r);
    // The controls of objects that leave together, in one sweep of the list.
    void removeControls(std::vector<const UiRect*> gone);
    void pressAll(SceneObject& control);
    World& world_;
    std::vector<UiRect*> controls_; // by their objects' creation order
    Ref<Button> pressedBy_[32];
};

} // namespace paw
