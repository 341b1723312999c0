// One free-star spot: a tappable star (physics layer 8, its tap reaches SendInfo through
// the tap controller) that the free-star manager lights. A tap on a lit star bursts it,
// sends it flying into the star meter and frees its spot. After every scene load the spot
// moves to its place for scene 1 or 2; elsewhere (the map, the garden) it keeps its place
// but neither shows nor takes taps, so no star floats over a scene it has no place in. A lit
// star stays lit meanwhile and shows again when the player is back in the house.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class AudioSource;
class Collider2D;
class ECON_FreeStar_Manager;
class ParticleSystem;
class SpriteRenderer;
class UI_Star_Meter;

class ECON_StarObject : public Behaviour {
    PAW_COMPONENT(ECON_StarObject)
  public:
    Ref<UI_Star_Meter> myStarMeter;
    Ref<ECON_FreeStar_Manager> myFreeStarManager;
    Ref<AudioSource> mySE;
    Ref<ParticleSystem> myPE;
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<Collider2D> myCollider;
    Vec3 FirstFloorPosition, SecondFloorPosition;
    bool isLit = false; // lit and not yet collected

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;

    void ActivateStar();
    // A tap on the star; a tap on a spot that is not lit does nothing.
    void SendInfo();
    void EnableMyCollider();
    void DisableMyCollider();
    void PositionStarOnScene(int sceneIndex);

  private:
    Sequence ShowFreeStar();
    bool awayFromItsPlaces() const;
    void showWhereItBelongs();
    bool colliderWanted_ = true; // as the star meter's celebration last left it
};

} // namespace paw
