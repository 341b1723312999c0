/*
 * Runs a costume prop through its looks and its swap with a doll. Trigger contacts keep a list of
 * the doll bodies under the prop, and a release uses the latest of them: the body takes
 * costumeOutfitIndex, then the prop becomes the outfit the body wore. Outfit art is looked up when
 * a look is shown, so the index has to be set first. After the last body is left, colliderOnDoll
 * still names it, so it counts only together with touchingADoll.
 */
#include "props/Prop_Costume.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Body.h"
#include "props/Prop_Controller.h"
#include "world/PERSISTENCE.h"

namespace paw {

void Prop_Costume::reflect(Reflector<Prop_Costume>& r) {
    using C = Prop_Costume;
    r.field("isHeld", &C::isHeld);
    r.field("isStacked", &C::isStacked);
    r.field("costumeOutfitIndex", &C::costumeOutfitIndex);
    r.field("inGarmentBag", &C::inGarmentBag);
    r.field("costumeCrumples", &C::costumeCrumples);
    r.field("isFolded", &C::isFolded);
    r.field("touchingADoll", &C::touchingADoll);
    r.field("crumpledOutfitColor", &C::crumpledOutfitColor);
    r.field("colliderOnDoll", &C::colliderOnDoll);
    r.field("dollOutfitIndex", &C::dollOutfitIndex);
    r.field("dollIsStanding", &C::dollIsStanding);
    r.field("dollFloorY", &C::dollFloorY);
    r.field("mySpriteRenderer", &C::mySpriteRenderer);
    r.field("myRigidbody2D", &C::myRigidbody2D);
    r.field("myPropController", &C::myPropController);
    r.field("MyBoxCollider2D", &C::MyBoxCollider2D);
    r.op("OnTouchBegan", &C::OnTouchBegan);
    r.op("OnTouchEnded", &C::OnTouchEnded);
    r.op("ChangeCostumeProp", &C::ChangeCostumeProp);
    r.op("WashCostume", &C::WashCostume);
}

namespace {

// Entry `index` of a registry list, or "" when the registry or the entry is missing.
template <class List> auto entry(const List PERSISTENCE::*list, int index) {
    // A missing entry gives a default value of the list's own type; for art that is an empty
    // string, which callers take as a sign to keep the present sprite. The negative test precedes
    // the cast to size_t, where -1 would turn into a huge index.
    typename List::value_type none{};
    const PERSISTENCE* r = PERSISTENCE::instance;
    if (!r || index < 0 || index >= static_cast<int>((r->*list).size())) return none;
    return (r->*list)[static_cast<size_t>(index)];
}

} // namespace

void Prop_Costume::awake() {
    MyBoxCollider2D.reset(object().get<BoxCollider2D>());
}

void Prop_Costume::start() {
    // A bagged costume returns before showFolded, so its present sprite stays.
    if (inGarmentBag) {
        setBox(1.4f, 2.6f);
        return;
    }
    showFolded();
    setBox(1.4f, 0.7f);
}

void Prop_Costume::onTriggerEnter(Collider2D& other) {
    if (other.object().tag() != "DollBody") return;
    // Erasing first keeps each body in the list once and moves a re-entered one to the back: with
    // A, B listed, entering A again gives B, A, and a release then swaps with A.
    std::erase_if(bodiesTouched_, [&](const Ref<Collider2D>& r) { return r.get() == &other; });
    bodiesTouched_.emplace_back(&other);
    touchingADoll = true;
    colliderOnDoll.reset(&other);
    if (const Doll_Body* body = other.object().get<Doll_Body>())
        dollOutfitIndex = body->currentOutfitIndex;
}

// Leaving one of two dolls it lies across, the costume still touches the other.
void Prop_Costume::onTriggerExit(Collider2D& other) {
    if (other.object().tag() != "DollBody") return;
    // Dead references are dropped too, so the entry left at the back can be dereferenced below
    // without a null test.
    std::erase_if(bodiesTouched_,
                  [&](const Ref<Collider2D>& r) { return !r || r.get() == &other; });
    touchingADoll = !bodiesTouched_.empty();
    if (!touchingADoll) return;
    Collider2D* still = bodiesTouched_.back().get();
    colliderOnDoll.reset(still);
    if (const Doll_Body* body = still->object().get<Doll_Body>())
        dollOutfitIndex = body->currentOutfitIndex;
}

void Prop_Costume::OnTouchBegan() {
    isHeld = true;
    if (SpriteRenderer* r = mySpriteRenderer.get()) {
        const std::string art = entry(&PERSISTENCE::unfoldedOutfitList, costumeOutfitIndex);
        if (!art.empty()) r->sprite = art;
        // The default colour clears the tint a crumpled costume carries.
        r->color = Color{};
    }
    setBox(1.4f, 0.7f);
}

void Prop_Costume::OnTouchEnded() {
    isHeld = false;
    Collider2D* onDoll = colliderOnDoll.get();
    Doll_Body* body = onDoll ? onDoll->object().get<Doll_Body>() : nullptr;
    if (touchingADoll && body) {
        // What she wears now: a costume given to her while the prop lay on her (a doll
        // that does not stand keeps the prop where it was let go) has changed it since.
        dollOutfitIndex = body->currentOutfitIndex;
        // The body must get costumeOutfitIndex before ChangeCostumeProp overwrites it. With prop 4
        // let go on a doll in 7, the body is given 4 and the prop turns into 7. The standing flag
        // and floor height are copied before that call because DropCostumeProp, run at its end,
        // reads them.
        body->ChangeBodyOutfit(costumeOutfitIndex);
        dollIsStanding = body->isStandingOnFloor;
        dollFloorY = body->floorYposition;
        ChangeCostumeProp(dollOutfitIndex);
        return;
    }
    // After a crumpling swap isFolded stays false until WashCostume, so the costume crumples again
    // at each release away from a doll.
    if (isFolded)
        showFolded();
    else
        showCrumpled();
}

void Prop_Costume::ChangeCostumeProp(int index) {
    costumeOutfitIndex = index;
    if (costumeCrumples) {
        isFolded = false;
        crumpledOutfitColor = entry(&PERSISTENCE::crumpledOutfitColors, index);
        // Overrides the list's alpha, so the crumpled sprite is drawn opaque.
        crumpledOutfitColor.a = 1;
        showCrumpled();
    } else {
        showFolded();
    }
    DropCostumeProp();
}

void Prop_Costume::DropCostumeProp() {
    if (!dollIsStanding) return;
    Vec3 p = object().position();
    // Two units to the right, depth kept: from x 3 with dollFloorY -1 it lands at x 5, y -1.
    object().setPosition({p.x + 2.0f, dollFloorY, p.z});
}

void Prop_Costume::WashCostume() {
    showFolded();
    // The flag is needed besides the picture, since the next release picks its look by it.
    isFolded = true;
}

void Prop_Costume::showFolded() {
    SpriteRenderer* r = mySpriteRenderer.get();
    const std::string art = entry(&PERSISTENCE::foldedOutfitList, costumeOutfitIndex);
    // Sprite and colour change together or not at all: an index without art leaves the present
    // look, tint included.
    if (r && !art.empty()) {
        r->sprite = art;
        r->color = Color{};
    }
}

void Prop_Costume::showCrumpled() {
    SpriteRenderer* r = mySpriteRenderer.get();
    const PERSISTENCE* registry = PERSISTENCE::instance;
    // One sprite serves every crumpled outfit; only the colour tells them apart.
    if (!r || !registry || registry->crumpledOutfitSprite.empty()) return;
    r->sprite = registry->crumpledOutfitSprite;
    r->color = crumpledOutfitColor;
}

void Prop_Costume::setBox(float width, float height) {
    if (BoxCollider2D* box = MyBoxCollider2D.get()) box->size = {width, height};
}

} // namespace paw
