// A simple drag and drop of one sprite object by the platform's own pointer events (not
// through the touch controller). Pressed, the object grows to newScale, comes forward and
// draws in "Selected"; dragged, the point grabbed stays under the pointer; released, it is
// pulled back inside the screen (at least padding inside the left and right edges, not below
// the bottom, not above ymax) and shrinks back, or, over a chair, jumps onto the chair.
// While selected and touching a screen-edge trigger it raises its own MoveCameraLeft or
// MoveCameraRight, which the camera does not listen to.
#pragma once

#include "core/Behaviour.h"
#include "core/Event.h"

namespace paw {

class SpriteRenderer;

class Selectable : public Behaviour {
    PAW_COMPONENT(Selectable)
  public:
    bool OnChair = false;
    Ref<SceneObject> ChairTransform;
    Vec3 doll_Position_ScreenSpace;
    float doll_Position_X = 0, doll_Position_Y = 0; // the pointer's offset in screen pixels
    Vec3 doll_Position_New;
    Vec2 leftmost, rightmost; // world points of the screen's lower-left, upper-right corners
    Vec3 newScale{1.3f, 1.3f, 0}, oldScale{1, 1, 0};
    float padding = 1;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 100;
    float newX = 0, newY = 0;
    Ref<SpriteRenderer> mySpriteRenderer;

    using myDelegate01 = Event;
    using myDelegate02 = Event;
    static inline myDelegate01 MoveCameraLeft;
    static inline myDelegate02 MoveCameraRight;

    void awake() override;
    void onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;
    void onTriggerStay(Collider2D& other) override;
    // Deactivates the object.
    void GetEaten();

  private:
    void findScreenCorners();
};

} // namespace paw
