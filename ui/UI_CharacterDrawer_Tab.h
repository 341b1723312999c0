// One tab of the character drawer (four in all, numbered 1 to 4). Every tab shows the same
// six slots; showing a tab brings its dolls into view in their slots and parks the dolls of
// the other tabs out of sight below them. The shown tab's picture is drawn in front of the
// others (order 0 against -6) and the drawer's one background takes the tab's picture.
#pragma once

#include "core/Behaviour.h"
#include "core/Event.h"

#include <string>

namespace paw {

class SpriteRenderer;
class AudioSource;
class UI_CharacterDrawer_Slot;

class UI_CharacterDrawer_Tab : public Behaviour {
    PAW_COMPONENT(UI_CharacterDrawer_Tab)
  public:
    using ChangeTabDelegate = Event;
    // Raised before a tab becomes the shown one; every enabled tab hides.
    static inline ChangeTabDelegate ChangeTabEvent;

    int tabNumber = 1;
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<AudioSource> myAudioSource;
    std::string backgroundSprite;                 // the drawer background of this tab
    Ref<SpriteRenderer> backgroundSpriteRenderer; // shared by all tabs
    bool isActiveTab = false;
    Ref<UI_CharacterDrawer_Slot> Slot01, Slot02, Slot03, Slot04, Slot05, Slot06;

    static constexpr int kShownOrder = 0, kHiddenOrder = -6;

    void onEnable() override;
    void onDisable() override;
    void start() override;

    // The tap on the tab: asks for an interstitial, shows this tab with its sound.
    void ShowPanel();
    // The drawer opening: tab 1 shows itself quietly; every other tab only clears its flag.
    void OpenCD();
    void HidePanel();
    // Each of the six slots shows this tab's doll.
    void UpdateSlots();
    // Starts the particle effect found among the tab's children.
    void AnimateTab();

  private:
    void show(); // the tabs hide, this one comes to the front with its background
};

} // namespace paw
