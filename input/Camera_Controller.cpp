/*
 * Moves the game's camera sideways within per-scene limits and slides it down and up to show or
 * hide the character drawer. Pan events from dolls and props step the camera, while a drawer call
 * only records the two ends and start time of a slide, which fixedUpdate then plays out. Each
 * scene load shuts the drawer, picks that scene's edges and start position, and passes the edges
 * on to the touch controller. The drawer's state is held both here and in the touch controller, so
 * the methods that open or close it update the two together. Limits derive from the 4x3 edges and
 * must be recalculated whenever those change.
 */
#include "input/Camera_Controller.h"

#include "core/KeepAlive.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "input/EdgeBoundaries.h"
#include "input/Input_Controller.h"
#include "props/Prop_Controller.h"
#include "publishing/AdEventUtils.h"
#include "ui/Character_Drawer.h"

namespace paw {

// Each string is the member's registered name, separate from the identifier, so renaming a member
// in C++ does not rename it here. PlaceCameraAt and CloseDrawerForNewScene have no op and are
// reached from C++ alone.
void Camera_Controller::reflect(Reflector<Camera_Controller>& r) {
    r.keptSingleton(instance);
    using C = Camera_Controller;
    r.field("SchoolUpstairsPosition", &C::SchoolUpstairsPosition);
    r.field("SchoolDownstairsPosition", &C::SchoolDownstairsPosition);
    r.field("HousePosition", &C::HousePosition);
    r.field("GraduationCameraPosition", &C::GraduationCameraPosition);
    r.field("leftScreenCollider", &C::leftScreenCollider);
    r.field("rightScreenCollider", &C::rightScreenCollider);
    r.field("UIManager", &C::UIManager);
    r.field("CharacterDrawer", &C::CharacterDrawer);
    r.field("myCD", &C::myCD);
    r.field("drawerIsOpen", &C::drawerIsOpen);
    r.field("cameraPanSpeed", &C::cameraPanSpeed);
    r.field("LeftEdgeBoundary4x3", &C::LeftEdgeBoundary4x3);
    r.field("RightEdgeBoundary4x3", &C::RightEdgeBoundary4x3);
    r.field("ScreenAspectRatio", &C::ScreenAspectRatio);
    r.field("LeftEdgeBoundaryScene1", &C::LeftEdgeBoundaryScene1);
    r.field("RightEdgeBoundaryScene1", &C::RightEdgeBoundaryScene1);
    r.field("LeftEdgeBoundaryScene2", &C::LeftEdgeBoundaryScene2);
    r.field("RightEdgeBoundaryScene2", &C::RightEdgeBoundaryScene2);
    r.field("LeftEdgeBoundaryScene3", &C::LeftEdgeBoundaryScene3);
    r.field("RightEdgeBoundaryScene3", &C::RightEdgeBoundaryScene3);
    r.field("LeftEdgeBoundaryScene4", &C::LeftEdgeBoundaryScene4);
    r.field("RightEdgeBoundaryScene4", &C::RightEdgeBoundaryScene4);
    r.field("leftScreenLimit", &C::leftScreenLimit);
    r.field("rightScreenLimit", &C::rightScreenLimit);
    r.field("newCameraPosition", &C::newCameraPosition);
    r.field("characterDrawerEND", &C::characterDrawerEND);
    r.field("CD_startPosition", &C::CD_startPosition);
    r.field("myAudioSource", &C::myAudioSource);
    r.field("timeTakenDuringLerp", &C::timeTakenDuringLerp);
    r.field("_isLerping", &C::_isLerping);
    r.field("_startPosition", &C::_startPosition);
    r.field("_endPosition", &C::_endPosition);
    r.field("_timeStartedLerping", &C::_timeStartedLerping);
    r.op("OpenCharacterDrawer", &C::OpenCharacterDrawer);
    r.op("CloseCDInOneFrame", &C::CloseCDInOneFrame);
    r.op("MoveCameraLeftMethod", &C::MoveCameraLeftMethod);
    r.op("MoveCameraRightMethod", &C::MoveCameraRightMethod);
    r.op("MoveScreenCollidersUp", &C::MoveScreenCollidersUp);
    r.op("ResetCameraPosition", &C::ResetCameraPosition);
    r.op("CalculateEdgeBoundaries", &C::CalculateEdgeBoundaries);
}

void Camera_Controller::awake() {
    myCD.reset(object().getInChildren<Character_Drawer>());
    // A copy whose claim is refused stops here, with its drawer reference filled but its limits
    // not computed.
    if (!claimKeepAliveInstance(instance, *this)) return;
    CalculateEdgeBoundaries();
}

// The pan events are static members shared by all dolls and props, so the camera subscribes once
// per event rather than once per doll. Every add here needs its matching remove in onDisable;
// otherwise a disabled camera would still be stepped.
void Camera_Controller::onEnable() {
    Doll_Controller::MoveCameraLeft.add<&Camera_Controller::MoveCameraLeftMethod>(this);
    Doll_Controller::MoveCameraRight.add<&Camera_Controller::MoveCameraRightMethod>(this);
    Prop_Controller::MoveCameraLeft.add<&Camera_Controller::MoveCameraLeftMethod>(this);
    Prop_Controller::MoveCameraRight.add<&Camera_Controller::MoveCameraRightMethod>(this);
    world().onSceneLoaded(this, [this](int index) { OnLevelFinishedLoading(index); });
}

void Camera_Controller::onDisable() {
    Doll_Controller::MoveCameraLeft.remove<&Camera_Controller::MoveCameraLeftMethod>(this);
    Doll_Controller::MoveCameraRight.remove<&Camera_Controller::MoveCameraRightMethod>(this);
    Prop_Controller::MoveCameraLeft.remove<&Camera_Controller::MoveCameraLeftMethod>(this);
    Prop_Controller::MoveCameraRight.remove<&Camera_Controller::MoveCameraRightMethod>(this);
    world().offSceneLoaded(this);
}

void Camera_Controller::onDestroy() {
    releaseKeepAliveInstance(instance, *this);
}

void Camera_Controller::OnLevelFinishedLoading(int buildIndex) {
    // Must come before the scene's position is set. With the drawer open it puts the camera at y 0
    // and z -100, which would overwrite the place chosen below if it ran later.
    CloseDrawerForNewScene();
    struct Place {
        float left, right;
        Vec3 position;
    };
    // Stays empty for a build index outside 1 to 4; the camera then keeps the edges it already
    // had, and its x.
    std::optional<Place> place;
    switch (buildIndex) {
    case 1:
        place = Place{LeftEdgeBoundaryScene1, RightEdgeBoundaryScene1, SchoolDownstairsPosition};
        break;
    case 2:
        place = Place{LeftEdgeBoundaryScene2, RightEdgeBoundaryScene2, SchoolUpstairsPosition};
        break;
    case 3:
        place = Place{LeftEdgeBoundaryScene3, RightEdgeBoundaryScene3, HousePosition};
        break;
    case 4:
        place = Place{LeftEdgeBoundaryScene4, RightEdgeBoundaryScene4, GraduationCameraPosition};
        break;
    default:
        break;
    }
    if (place) {
        LeftEdgeBoundary4x3 = place->left;
        RightEdgeBoundary4x3 = place->right;
        object().setPosition(place->position);
    }
    CalculateEdgeBoundaries();
    // The touch controller is kept across loads too: its finger pans take this scene's
    // limits, the same as edge scrolling.
    if (Input_Controller* input = UIManager.get()) {
        // The touch controller gets the raw 4x3 edges, not the finished limits, and works out its
        // own, so both edges have to be copied before its calculation runs.
        input->LeftEdgeBoundary4x3 = LeftEdgeBoundary4x3;
        input->RightEdgeBoundary4x3 = RightEdgeBoundary4x3;
        input->CalculateEdgeBoundaries();
    }
}

void Camera_Controller::CalculateEdgeBoundaries() {
    calculateEdgeBoundaries(world().resolution(), LeftEdgeBoundary4x3, RightEdgeBoundary4x3,
                            ScreenAspectRatio, leftScreenLimit, rightScreenLimit);
}

// The test comes before the step, so the camera may end up to one step past a limit.
void Camera_Controller::MoveCameraLeftMethod() {
    Vec3 p = object().position();
    // With a limit of -5 and a cameraPanSpeed of 0.5, a camera at -4.75 passes the test and lands
    // on -5.25; the next call then does nothing.
    if (p.x > leftScreenLimit) {
        // The step is a distance per call, not scaled by time, so the panning pace depends on how
        // often the event is raised.
        newCameraPosition = {p.x - cameraPanSpeed, p.y, p.z};
        object().setPosition(newCameraPosition);
    }
}

void Camera_Controller::MoveCameraRightMethod() {
    Vec3 p = object().position();
    if (p.x < rightScreenLimit) {
        newCameraPosition = {p.x + cameraPanSpeed, p.y, p.z};
        object().setPosition(newCameraPosition);
    }
}

void Camera_Controller::MoveScreenCollidersUp(bool moveUp) {
    // The offset is set outright rather than added, so repeated calls with the same argument do
    // not pile up.
    Vec2 offset{0, moveUp ? 0.4f : 0.0f};
    if (BoxCollider2D* c = leftScreenCollider.get()) c->offset = offset;
    if (BoxCollider2D* c = rightScreenCollider.get()) c->offset = offset;
}

void Camera_Controller::ResetCameraPosition() {
    object().setPosition({0, 0, -100});
}

} // namespace paw

namespace paw {

// Works as a toggle: a call while drawerIsOpen is set starts the closing slide. The flags and
// screen colliders switch at once, before the camera has moved, so drawerIsOpen tells where the
// slide is heading, not where the view is.
void Camera_Controller::OpenCharacterDrawer() {
    AdEventUtils::ShowInterstitialAd(world());
    if (AudioSource* a = myAudioSource.get()) a->Play();
    const float x = object().position().x;
    Input_Controller* input = UIManager.get();
    if (drawerIsOpen) {
        _startPosition = {x, -5.2f, -100};
        _endPosition = {x, 0, -100};
        drawerIsOpen = false;
        if (input) input->drawerOpen = false;
        MoveScreenCollidersUp(false);
    } else {
        _startPosition = {x, 0, -100};
        _endPosition = {x, -5.2f, -100};
        drawerIsOpen = true;
        if (input) input->drawerOpen = true;
        MoveScreenCollidersUp(true);
    }
    // Start and end are the same point, so the drawer stands still at the camera's x while the
    // camera travels 5.2 units down to it or back up.
    CD_startPosition = characterDrawerEND = {x, 0, 0};
    _isLerping = true;
    _timeStartedLerping = world().now();
}

// The slide carries the whole view, x as well: a finger panning meanwhile is overruled at
// every physics step, so the drawer, placed at the x the slide started from, stays under
// the view.
void Camera_Controller::fixedUpdate() {
    if (!_isLerping) return;
    // The share of the slide that has passed: with timeTakenDuringLerp at 0.5, a quarter second
    // after opening gives t = 0.5 and a camera y of -2.6. The duration must be above zero, as it
    // divides.
    float t = (world().now() - _timeStartedLerping) / timeTakenDuringLerp;
    object().setPosition(lerp(_startPosition, _endPosition, t));
    characterDrawerEND = {_startPosition.x, 0, 0};
    if (SceneObject* drawer = CharacterDrawer.get())
        drawer->setPosition(lerp(CD_startPosition, characterDrawerEND, t));
    // Tested after the move, so the step that reaches t = 1 still places the camera before the
    // slide ends.
    if (t >= 1) _isLerping = false;
}

// A new scene opens on the house: a drawer left open, or still sliding, is shut at once and
// put back below the view at the camera's x, and the camera, the drawer, its tab buttons
// and the touch controller (the new scene's) all hold it closed.
void Camera_Controller::CloseDrawerForNewScene() {
    Vec3 p = object().position();
    if (Character_Drawer* cd = myCD.get())
        if (cd->isOpen) cd->ActivateCharacterDrawer();
    // Both flags are needed, since a closing slide has already cleared drawerIsOpen while the
    // camera is still below. They must be read before the next lines reset them. With neither set,
    // the camera keeps its y and z.
    if (drawerIsOpen || _isLerping) object().setPosition({p.x, 0, -100});
    _isLerping = false;
    drawerIsOpen = false;
    if (SceneObject* drawer = CharacterDrawer.get()) drawer->setPosition({p.x, 0, 0});
    if (Input_Controller* input = UIManager.get()) input->drawerOpen = false;
    MoveScreenCollidersUp(false);
}

// A running slide is cancelled first, or the next fixedUpdate would pull the camera back onto its
// path. The drawer goes to its end point, but drawerIsOpen is left alone, so the caller's position
// has to suit the drawer's state.
void Camera_Controller::PlaceCameraAt(Vec3 position) {
    if (_isLerping) {
        _isLerping = false;
        if (SceneObject* drawer = CharacterDrawer.get()) drawer->setPosition(characterDrawerEND);
    }
    if (Input_Controller* input = UIManager.get()) input->ReanchorPans();
    object().setPosition(position);
}

// Skips the slide and clears _isLerping, so no later physics step moves the view again. Unlike
// CloseDrawerForNewScene, it calls ActivateCharacterDrawer without testing isOpen.
void Camera_Controller::CloseCDInOneFrame() {
    if (Character_Drawer* cd = myCD.get()) cd->ActivateCharacterDrawer();
    _isLerping = false;
    Vec3 p = object().position();
    object().setPosition({p.x, 0, -100});
    if (SceneObject* drawer = CharacterDrawer.get()) drawer->setPosition({0, 0, 0});
    drawerIsOpen = false;
    if (Input_Controller* input = UIManager.get()) input->drawerOpen = false;
    MoveScreenCollidersUp(false);
}

} // namespace paw
