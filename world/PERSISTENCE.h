// The scene-wide registry: house state shared by every scene, reached through the static
// instance. A keep-alive singleton. It holds the fur colours dolls can take, the parent of
// items made during play, the washing machine's drum slots and the costume art; the rest
// of the house state joins it as the features that own it arrive.
#pragma once

#include "core/Behaviour.h"

#include <string>
#include <vector>

namespace paw {

class PERSISTENCE : public Behaviour {
    PAW_COMPONENT(PERSISTENCE)
  public:
    static inline PERSISTENCE* instance = nullptr;
    std::vector<Color> furColours;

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
    void onDestroy() override;
};

} // namespace paw
