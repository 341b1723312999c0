/*
 * The press records the pointer's offset from the object and its screen depth, each drag step
 * turns the pointer less that offset back into a world point, and the release clamps the result
 * and undoes the look of the press. The drag reads what the press stored, so the press has to come
 * first. Trigger callbacks leave OnChair and ChairTransform for the release to read, and take the
 * sorting layer "Selected" as the sign that the object is held.
 */
#include "input/Selectable.h"

#include "core/Physics.h"
#include "core/Pointer.h"
#include "core/Rendering.h"
#include "core/World.h"

namespace paw {

namespace {
// Below min gives min, else above max gives max: a screen narrower than the padding
// (min above max) still gives one answer instead of an undefined clamp.
float clampToRange(float v, float min, float max) {
    if (v < min) return min;
    if (v > max) return max;
    return v;
}
} // namespace

void Selectable::reflect(Reflector<Selectable>& r) {
    r.field("OnChair", &Selectable::OnChair);
    r.field("ChairTransform", &Selectable::ChairTransform);
    r.field("doll_Position_ScreenSpace", &Selectable::doll_Position_ScreenSpace);
    r.field("doll_Position_X", &Selectable::doll_Position_X);
    r.field("doll_Position_Y", &Selectable::doll_Position_Y);
    r.field("doll_Position_New", &Selectable::doll_Position_New);
    r.field("leftmost", &Selectable::leftmost);
    r.field("rightmost", &Selectable::rightmost);
    r.field("newScale", &Selectable::newScale);
    r.field("oldScale", &Selectable::oldScale);
    r.field("padding", &Selectable::padding);
    r.field("xmin", &Selectable::xmin);
    r.field("xmax", &Selectable::xmax);
    r.field("ymin", &Selectable::ymin);
    r.field("ymax", &Selectable::ymax);
    r.field("newX", &Selectable::newX);
    r.field("newY", &Selectable::newY);
    r.field("mySpriteRenderer", &Selectable::mySpriteRenderer);
    r.op("GetEaten", &Selectable::GetEaten);
}

// The world points hold only for the view at the time of the call, so the release takes them again
// in case the camera has moved.
void Selectable::findScreenCorners() {
    Vec3 low = world().screenToWorld({0, 0, 0});
    Vec2 size = world().resolution();
    Vec3 high = world().screenToWorld({size.x, size.y, 0});
    leftmost = {low.x, low.y};
    rightmost = {high.x, high.y};
}

void Selectable::awake() {
    findScreenCorners();
}

void Selectable::onPointerDown(const PointerEvent& e) {
    if (auto* body = object().get<Rigidbody2D>()) body->gravityScale = 1;
    object().setLocalScale(newScale);
    Vec3 p = object().position();
    object().setPosition({p.x, p.y, -1});
    if (SpriteRenderer* sprite = mySpriteRenderer.get()) sprite->setSortingLayerName("Selected");
    // Taken after the move to z -1, so the stored depth is the one the drag hands back. A pointer
    // at x 300 over an object at 280 stores 20; at 350 it puts the object at 330.
    doll_Position_ScreenSpace = world().worldToScreen(object().position());
    doll_Position_X = e.position.x - doll_Position_ScreenSpace.x;
    doll_Position_Y = e.position.y - doll_Position_ScreenSpace.y;
}

// The point grabbed stays under the pointer.
void Selectable::onPointerDrag(const PointerEvent& e) {
    doll_Position_New =
        world().screenToWorld({e.position.x - doll_Position_X, e.position.y - doll_Position_Y,
                               doll_Position_ScreenSpace.z});
    object().setPosition(doll_Position_New);
}

void Selectable::onPointerUp(const PointerEvent&) {
    findScreenCorners();
    // With corners at x -9 and 9 and padding 1 the range is -8 to 8, so a drop at 8.7 lands at 8.
    xmin = leftmost.x + padding;
    xmax = rightmost.x - padding;
    ymin = leftmost.y;
    object().setLocalScale(oldScale);
    Vec3 p = object().position();
    newX = clampToRange(p.x, xmin, xmax);
    newY = clampToRange(p.y, ymin, ymax);
    object().setPosition({newX, newY, 0});
    if (SpriteRenderer* sprite = mySpriteRenderer.get()) sprite->setSortingLayerName("Default");
    // Comes after the clamp so that the chair's position wins, its z included.
    if (OnChair)
        if (SceneObject* chair = ChairTransform.get()) object().setPosition(chair->position());
}

void Selectable::onTriggerEnter(Collider2D& other) {
    if (other.object().tag() != "Chair") return;
    OnChair = true;
    ChairTransform.reset(&other.object());
}

void Selectable::onTriggerExit(Collider2D& other) {
    // ChairTransform keeps its old value; the release reads it only while OnChair is set.
    if (other.object().tag() == "Chair") OnChair = false;
}

void Selectable::onTriggerStay(Collider2D& other) {
    SpriteRenderer* sprite = mySpriteRenderer.get();
    if (!sprite || sprite->sortingLayerName() != "Selected") return;
    if (other.object().tag() == "RightEdge") MoveCameraRight.raise();
    if (other.object().tag() == "LeftEdge") MoveCameraLeft.raise();
}

void Selectable::GetEaten() {
    object().setActive(false);
}

} // namespace paw
