// The doll's body: fur or a costume, standing or sitting, with an optional cape, and what
// the doll knows about the floor it stands on.
//
// Costumes are numbered. A costume index selects one entry in each of the registry's
// costume lists (PERSISTENCE): the standing and the sitting body, the two sleeves, the
// cape, and whether the fur shows behind the costume. The body draws on three renderers:
// the cape behind, the fur (myBodySpriteRenderer, tinted with the doll's fur colour), and
// in front the main sprite (mySpriteRenderer), which shows the costume, or the fur again on
// a doll without one. A costume is drawn untinted; fur shown on the main sprite takes the
// fur renderer's colour.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class SpriteRenderer;
class ParticleSystem;
class AudioSource;
class PERSISTENCE;

class Doll_Body : public Behaviour {
    PAW_COMPONENT(Doll_Body)
  public:
    bool isShowingFur = true;       // the fur shows behind the current costume
    bool isWearingCape = false;     // the current costume has a cape
    bool isStandingOnFloor = false; // settled on a floor; cleared when seated or stood up
    float floorYposition = 0;       // the y at which the doll last settled
    bool isSitting = false;
    bool isWearingCostume = false; // the body shows costume sprites
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<ParticleSystem> myParticleSystem; // played on a costume change
    Ref<AudioSource> myAudioSource;       // played on a costume change
    Ref<SceneObject> myLeftArm, myRightArm, myHead;
    Ref<SpriteRenderer> myBodySpriteRenderer; // the fur under a costume
    std::string bodyFurStanding, bodyFurSitting;
    Ref<SpriteRenderer> myCapeSpriteRenderer;
    int currentOutfitIndex = 0;
    Ref<SceneObject> myFeetSprite; // hidden while sitting: the sitting art has its own soles

    void start() override;

    // Switches between the sitting and the standing pose, in fur or in the costume worn.
    void DollHasBeenSeated(bool hasBeenSeated);
    // Puts on costume toCostumeIndex with a sparkle, a sound and the doll's "Yummy" look.
    // An index the registry's lists do not hold writes a log line and changes nothing.
    void ChangeBodyOutfit(int toCostumeIndex);

  private:
    // The registry, if it holds a standing and a sitting entry for this index; otherwise
    // writes the log line once for the index and gives null.
    const PERSISTENCE* costumeRegistry(int index);
    void readCostumeFlags(const PERSISTENCE& registry, int index);
    void showCostume(const PERSISTENCE& registry);
    void showBareFur();
    void showFurBehindCostume();
    void showOnMainSprite(const std::string& art, bool isFur);
    void dressSleeves();
    void showFeet();
    const std::string& furOfPose() const { return isSitting ? bodyFurSitting : bodyFurStanding; }
};

} // namespace paw
