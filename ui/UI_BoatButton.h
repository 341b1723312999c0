// The boat back from the neighbours' garden: spends the reward of the island trip (only
// when a trip is under way; the garden can be reached without one), raises the curtain for a
// second (sound plays on), then shows the drawer button again, starts the reward meter's
// bounce, loads scene 1 and requests an interstitial advertisement.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Button;

class UI_BoatButton : public Behaviour {
    PAW_COMPONENT(UI_BoatButton)
  public:
    Ref<Button> myButton;

    void onDestroy() override;
    void ReturnToHotel();
    Sequence ChangeSceneForHotel();

  private:
    bool claimedLoad_ = false;
};

} // namespace paw
