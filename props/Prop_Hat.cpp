/*
 * Puts a hat on a doll's head or returns it to the props when it is let go elsewhere.
 * CheckIfDollShouldWearHat stores the head first, because TuckDollEars and PositionHeadwear both
 * work through thisDollsHead and do nothing without it. The object moved is the enclosing prop,
 * found by hatObject, not necessarily the one holding this behaviour.
 */
#include "props/Prop_Hat.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Head.h"
#include "props/Prop_Controller.h"
#include "props/WornPlacement.h"

namespace paw {

void Prop_Hat::reflect(Reflector<Prop_Hat>& r) {
    using H = Prop_Hat;
    r.field("isHeadband", &H::isHeadband);
    r.field("hatOffsetKitty", &H::hatOffsetKitty);
    r.field("hatOffsetBunny", &H::hatOffsetBunny);
    r.field("thisDollsHead", &H::thisDollsHead);
    r.field("isRotated", &H::isRotated);
    r.field("hatDirection", &H::hatDirection);
    r.op("PositionHeadwear", &H::PositionHeadwear);
    r.op("TuckDollEars", &H::TuckDollEars);
}

SceneObject& Prop_Hat::hatObject() const {
    auto* prop = object().getInParent<Prop_Controller>();
    return prop ? prop->object() : object();
}

void Prop_Hat::CheckIfDollShouldWearHat(SceneObject* gameObjectOnHead, bool overDollsHead) {
    Doll_Head* head = gameObjectOnHead ? gameObjectOnHead->get<Doll_Head>() : nullptr;
    if (!head) return;
    thisDollsHead.reset(head);
    hatDirection = head->directionDollIsSleeping;
    SceneObject& hat = hatObject();
    auto* prop = hat.get<Prop_Controller>();
    if (!overDollsHead) {
        // Away from the head: an item like any other, kept with the props, so the rest of
        // the release lets it fall and land.
        if (prop)
            prop->parentToProps();
        else
            hat.setParent(nullptr);
        thisDollsHead.reset();
        return;
    }
    // A head wearing a different hat refuses this one; the same hat passes and is simply placed
    // again.
    if (head->isWearingHat && head->hatOnHead && head->hatOnHead.get() != &hat) return;
    if (auto* body = hat.get<Rigidbody2D>()) {
        // Kinematic with no velocity, so gravity and leftover motion cannot pull the hat off the
        // head.
        body->bodyType = BodyType::Kinematic;
        body->velocity = {0, 0};
    }
    if (auto* group = hat.get<SortingGroup>())
        group->setSortingLayerName(head->wearerSortingLayer());
    // Parenting comes before PositionHeadwear, which measures from the parent's position.
    hat.setParent(&head->object());
    if (!isHeadband) TuckDollEars(true);
    PositionHeadwear();
    head->isWearingHat = true;
    head->hatOnHead.reset(&hat);
    if (prop) prop->isChildedToDoll = true;
}

void Prop_Hat::PositionHeadwear() {
    Doll_Head* head = thisDollsHead.get();
    SceneObject* parent = hatObject().parent();
    if (!head || !parent) return;
    using S = Doll_Controller::species;
    const S species = head->dollSpecies;
    const bool kitty = species == S::cat || species == S::kitten;
    const bool known = kitty || species == S::BunnyAdult || species == S::BunnyChild;
    const Vec2 o = kitty ? hatOffsetKitty : hatOffsetBunny;
    // With an offset of (0.1, 0.05) the three places are (0.1, 0.4), (0.4, -0.1) and (-0.4, 0);
    // the last ignores the x offset.
    const WornPlace place{{o.x, 0.35f + o.y}, {0.35f + o.y, -o.x}, {-0.35f - o.y, 0}};
    // Indexed by the species value, so the four known species must keep the values 0 to 3. Any
    // other species skips the table and gets no place and a scale of 1.
    const float scales[] = {1.0f, 0.8f, 0.8f, 0.7f};
    if (!known) world().log().write("Wear the hat");
    const WearerPose wearer{parent->position(), head->dollIsSleeping, hatDirection};
    if (placeWornItem(hatObject(), wearer, known ? &place : nullptr,
                      known ? scales[static_cast<int>(species)] : 1.0f))
        isRotated = true;
}

void Prop_Hat::TuckDollEars(bool tuckThem) {
    if (Doll_Head* head = thisDollsHead.get()) head->HideEars(tuckThem);
}

} // namespace paw
