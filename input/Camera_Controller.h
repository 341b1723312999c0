// The camera controller, on the main camera: places the camera when a scene loads, keeps
// its horizontal travel within the scene's limits for the screen's shape, and scrolls a
// step at a time while a held doll or prop presses against a screen edge. One lives for
// the whole run (keep-alive singleton); duplicates that arrive with a scene destroy
// themselves. It also slides the view down to the character drawer below the house and
// back up; every scene opens with the drawer closed.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class BoxCollider2D;
class Input_Controller;
class AudioSource;
class Character_Drawer;

class Camera_Controller : public Behaviour {
    PAW_COMPONENT(Camera_Controller)
  public:
    Vec3 SchoolUpstairsPosition{0, 0, -100}, SchoolDownstairsPosition{0, 0, -100},
        HousePosition{0, 0, -100}, GraduationCameraPosition{0, 0, -100};
    static inline Camera_Controller* instance = nullptr;
    Ref<BoxCollider2D> leftScreenCollider, rightScreenCollider;
    Ref<Input_Controller> UIManager;
    Ref<SceneObject> CharacterDrawer;
    Ref<Character_Drawer> myCD; // the tab toggle among the children, found on creation
    bool drawerIsOpen = false;
    float cameraPanSpeed = 0.1f;
    float LeftEdgeBoundary4x3 = 0, RightEdgeBoundary4x3 = 0;
    float ScreenAspectRatio = 0;
    float LeftEdgeBoundaryScene1 = -15.4f, RightEdgeBoundaryScene1 = 66.6f;
    float LeftEdgeBoundaryScene2 = -15.7f, RightEdgeBoundaryScene2 = 52.08f;
    float LeftEdgeBoundaryScene3 = 0, RightEdgeBoundaryScene3 = 0;
    float LeftEdgeBoundaryScene4 = 0, RightEdgeBoundaryScene4 = 0;
    float leftScreenLimit = 0, rightScreenLimit = 0;
    Vec3 newCameraPosition;
    Vec3 characterDrawerEND, CD_startPosition;
    Ref<AudioSource> myAudioSource;
    float timeTakenDuringLerp = 0.5f;
    bool _isLerping = false;
    Vec3 _startPosition, _endPosition;
    float _timeStartedLerping = 0;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void fixedUpdate() override;

    // Opens the drawer if closed, closes it if open, with a slide.
    void OpenCharacterDrawer();
    // Closes the drawer at once; a slide still running is stopped, so it cannot carry the
    // view back down to a drawer that is marked closed.
    void CloseCDInOneFrame();
    // Puts the view where the game wants it (the front door for a delivery): a drawer slide
    // still running is ended first and fingers panning the house let go of the old view,
    // so neither carries the camera away again.
    void PlaceCameraAt(Vec3 position);
    void MoveCameraLeftMethod();
    void MoveCameraRightMethod();
    void MoveScreenCollidersUp(bool moveUp);
    void ResetCameraPosition();
    void CalculateEdgeBoundaries();
    void OnLevelFinishedLoading(int buildIndex);

  private:
    void CloseDrawerForNewScene();
};

} // namespace paw
