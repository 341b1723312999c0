/*
 * Attaches a face item to a doll and works out where it sits. CheckIfDollShouldWearAccessory finds
 * the face, remembers it with the sleeping direction, and either sends the item back to the props
 * or parents it to the face. PositionAccessory then relies on that remembered face and on the new
 * parent, so it does nothing useful before both are set. The item that moves is the enclosing
 * prop, which may be a parent of this object.
 */
#include "props/Prop_Accessory.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Face.h"
#include "props/Prop_Controller.h"
#include "props/WornPlacement.h"

namespace paw {

void Prop_Accessory::reflect(Reflector<Prop_Accessory>& r) {
    using A = Prop_Accessory;
    r.field("thisAccessoryType", &A::thisAccessoryType);
    r.field("glassesOffset", &A::glassesOffset);
    r.field("beardOffset", &A::beardOffset);
    r.field("glassesOffsetBunny", &A::glassesOffsetBunny);
    r.field("beardOffsetBunny", &A::beardOffsetBunny);
    r.field("thisDollsHead", &A::thisDollsHead);
    r.field("isRotated", &A::isRotated);
    r.field("accessoryDirection", &A::accessoryDirection);
    r.op("PositionAccessory", &A::PositionAccessory);
}

// Looks for the Prop_Controller on this object or above it, and falls back to this object when
// there is none.
SceneObject& Prop_Accessory::accessoryObject() const {
    auto* prop = object().getInParent<Prop_Controller>();
    return prop ? prop->object() : object();
}

void Prop_Accessory::CheckIfDollShouldWearAccessory(SceneObject* gameObjectOnHead,
                                                    bool overDollsHead) {
    Doll_Face* face = gameObjectOnHead ? gameObjectOnHead->get<Doll_Face>() : nullptr;
    if (!face) return;
    thisDollsHead.reset(face);
    accessoryDirection = face->directionDollIsSleeping;
    SceneObject& item = accessoryObject();
    auto* prop = item.get<Prop_Controller>();
    if (!overDollsHead) {
        if (prop)
            prop->parentToProps();
        else
            item.setParent(nullptr);
        thisDollsHead.reset();
        return;
    }
    const bool glasses = thisAccessoryType == kindOfAccessory::glasses;
    bool& wearing = glasses ? face->isWearingGlasses : face->isWearingBeard;
    Ref<SceneObject>& worn = glasses ? face->glassesOnHead : face->beardOnHead;
    // Another item of the same kind keeps its place and this one is left where it is. A reference
    // to an item that has since gone does not block, and the item already worn may be placed
    // again.
    if (wearing && worn && worn.get() != &item) return;
    if (auto* body = item.get<Rigidbody2D>()) {
        // The item must follow its new parent, so gravity and any leftover speed are taken from
        // it.
        body->bodyType = BodyType::Kinematic;
        body->velocity = {0, 0};
    }
    if (auto* group = item.get<SortingGroup>())
        group->setSortingLayerName(face->wearerSortingLayer());
    // Parented before PositionAccessory, which reads the wearer's position from the item's parent.
    item.setParent(&face->object());
    PositionAccessory();
    wearing = true;
    worn.reset(&item);
    if (prop) prop->isChildedToDoll = true;
}

void Prop_Accessory::PositionAccessory() {
    Doll_Face* face = thisDollsHead.get();
    SceneObject* parent = accessoryObject().parent();
    if (!face || !parent) return;
    using S = Doll_Controller::species;
    const S species = face->dollSpecies;
    const bool kitty = species == S::cat || species == S::kitten;
    const bool small = species == S::kitten || species == S::BunnyChild;
    const bool glasses = thisAccessoryType == kindOfAccessory::glasses;
    const bool beard = thisAccessoryType == kindOfAccessory::beard;
    // Species other than cat and kitten use the rabbit offsets.
    const Vec2 o = glasses ? (kitty ? glassesOffset : glassesOffsetBunny)
                           : (kitty ? beardOffset : beardOffsetBunny);
    WornPlace place;
    // The second offset is the first turned a quarter clockwise and the third a quarter the other
    // way. For 0.1, 0.3 they are 0.3, -0.1 and -0.3, 0.1.
    if (glasses)
        place = {{o.x, o.y}, {o.y, -o.x}, {-o.y, o.x}};
    else if (!small)
        place = {{o.x, o.y}, {o.y, -o.x}, {-o.y, 0}};
    else
        place = {{o.x, 0}, {0, -o.x}, {0, o.x}};
    if (!glasses && !beard)
        world().log().write("Error inside Prop_Accessory > PositionAccessory()");
    // For a kind that is neither glasses nor beard, a null place is passed instead of offsets that
    // were worked out as if for a beard. isRotated is set only when the call returns true.
    const WearerPose wearer{parent->position(), face->dollIsSleeping, accessoryDirection};
    if (placeWornItem(accessoryObject(), wearer, glasses || beard ? &place : nullptr,
                      small ? 0.8f : 1.0f))
        isRotated = true;
}

} // namespace paw
