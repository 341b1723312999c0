// The scene-wide registry: house state shared by every scene, reached through the static
// instance. A keep-alive singleton. It holds the fur colours dolls can take, the parent of
// items made during play, the washing machine's drum slots, the costume art, the on-screen
// parts that must be found again after a load (reward meter, loading curtain, drawer
// button) and the bed table: which doll sleeps in which of the house's six beds.
#pragma once

#include "core/Behaviour.h"

#include <string>
#include <vector>

namespace paw {

class UI_Reward_Meter;
class UI_Star_Meter;
class Animator;

class PERSISTENCE : public Behaviour {
    PAW_COMPONENT(PERSISTENCE)
  public:
    static inline PERSISTENCE* instance = nullptr;
    std::vector<Color> furColours;
    Ref<UI_Reward_Meter> myRewardMeter;
    Ref<UI_Star_Meter> myStarMeter;
    // The television's two screen pictures and its full-screen panel.
    Ref<SceneObject> Screen01, Screen02, FullScreenPanel;
    // The animator of the front door of the scene now loaded; every front door registers
    // its own when it is created, so a package at the door reaches a live courier.
    Ref<Animator> frontDoorAnimator;
    Ref<SceneObject> LoadingCurtain, CDButton, SceneChangeButton;

    // Bed N (1..6) uses the N-th of each: occupied flag, sleeper's dollID (0 when free),
    // the bed's transform (registered by the bed when it is enabled).
    bool isOccupiedBed01 = false, isOccupiedBed02 = false, isOccupiedBed03 = false,
         isOccupiedBed04 = false, isOccupiedBed05 = false, isOccupiedBed06 = false;
    int dollInBed01 = 0, dollInBed02 = 0, dollInBed03 = 0, dollInBed04 = 0, dollInBed05 = 0,
        dollInBed06 = 0;
    Ref<SceneObject> transformBed01, transformBed02, transformBed03, transformBed04, transformBed05,
        transformBed06;

    // The entries of bed N; null outside 1..6.
    bool* isOccupiedBed(int n);
    int* dollInBed(int n);
    Ref<SceneObject>* transformBed(int n);
    // The first bed whose sleeper is dollID; 0 when none. A free bed holds no doll, so its
    // doll number 0 never matches.
    int bedOfDoll(int dollID) const;

    // Items and the washing machine
    Ref<SceneObject> PropsParent; // parent of items made during play: the prop keeper's object
    Ref<SceneObject> WashingMachine;
    Ref<SceneObject> firstProp, secondProp, thirdProp, fourthProp, fifthProp; // drum slots
    int slotsFilled = 0;

    // Sleeve art by costume index, for the two arm poses
    std::vector<std::string> OutfitListForStraightArm, OutfitListForBentArm;

    // Costume art by costume index: the body standing and sitting, the cape, and whether
    // the fur shows behind the costume and a cape comes with it
    std::vector<std::string> OutfitListForStandingOutfit, OutfitListForSittingOutfit;
    std::vector<std::string> OutfitListForCapes;
    std::vector<bool> showingFurBehindCostumes, wearingCapeWithCostume;
    // Costume props by costume index: folded on a pile, unfolded in the finger, and the
    // colour a crumpled one takes on the one crumpled sprite
    std::vector<std::string> foldedOutfitList, unfoldedOutfitList;
    std::vector<Color> crumpledOutfitColors;
    std::string crumpledOutfitSprite;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void OnLevelFinishedLoading(int buildIndex);
};

} // namespace paw
