// The doll's feet: a trigger that senses floor triggers (physics layer 10) and tells the
// doll which floor it stands in, so the doll can settle on it.
//
// Floors may overlap (a rug on a floor), so the feet keep every floor they are in, in the
// order they entered them (FloorContacts, the rule item feet share). Leaving one floor
// hands the doll the floor entered last among those still under the feet; only leaving
// the last of them clears the doll's contact.
#pragma once

#include "core/Behaviour.h"
#include "fixtures/ENV_FloorCollider.h"
#include "fixtures/FloorContacts.h"

#include <optional>
#include <vector>

namespace paw {

class Doll_Controller;

class Doll_Foot : public Behaviour {
    PAW_COMPONENT(Doll_Foot)
  public:
    using FloorCollidesWith = ENV_FloorCollider::FloorCollidesWith;

    Vec3 floorColliderVector;
    Ref<Doll_Controller> dollParent;
    int level = 0;
    FloorCollidesWith x = FloorCollidesWith::Both;

    static constexpr int kFloorLayer = 10;

    // A floor the feet are in, as they read it when they entered it.
    using FloorContact = paw::FloorContact;

    void awake() override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;

    // The floors under the feet now, the one entered first at the front; floors destroyed
    // meanwhile are left out.
    const std::vector<FloorContact>& floorsUnderFeet();
    // Floors that have gone (with the scene she was held out of) hold her no more: when
    // every floor the feet were in has gone, the doll's contact ends as if she left them.
    void forgetGoneFloors();
    // Takes this floor as the one the feet stand in, on the feet and on the doll.
    void standIn(const FloorContact& floor);
    // The bottom of the lowest floor trigger in the world, none when there is no floor.
    std::optional<float> lowestFloorBottom() const;
    // The top of the feet's own collider.
    float top() const;
    // The floor the feet stand in now (the one last handed to the doll), null when none or
    // when it has gone.
    const Collider2D* floorStoodIn() const { return stoodIn_.get(); }

  private:
    FloorContacts floors_;
    Ref<Collider2D> stoodIn_;
};

} // namespace paw
