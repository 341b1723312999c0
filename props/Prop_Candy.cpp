#include "props/Prop_Candy.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Controller.h"
#include "world/PERSIST_PROPS.h"

#include <vector>

namespace paw {

namespace {
// Every sprite renderer of the item, depth first, in the order of the item's tree.
void collectArt(const SceneObject& o, std::vector<SpriteRenderer*>& out) {
    for (SpriteRenderer* r : o.getAll<SpriteRenderer>())
        out.push_back(r);
    for (const SceneObject* child : o.children())
        collectArt(*child, out);
}
} // namespace

void Prop_Candy::reflect(Reflector<Prop_Candy>& r) {
    r.field("inUnitCollider", &Prop_Candy::inUnitCollider);
    r.field("outOfUnitCollider", &Prop_Candy::outOfUnitCollider);
    r.field("candyTemplate", &Prop_Candy::candyTemplate);
    r.op("OnSelect", &Prop_Candy::OnSelect);
}

void Prop_Candy::awake() {
    oneUse = true;
}

// The copy is made from the template, not from the lifted candy: the lifted candy is
// already enlarged and drawn as held, and a copy of it would rest in the dispenser that
// way. It stands where the lifted one stood (the dispenser may have been carried) and is
// listed by the prop keeper, under its object, so every load finds exactly one of it.
void Prop_Candy::OnSelect() {
    if (!oneUse) return;
    if (SceneObject* copy = world().instantiate(candyTemplate)) {
        copy->setPosition(object().position());
        takeLooksOf(*copy);
        if (auto* prop = copy->get<Prop_Controller>()) {
            prop->propIsOnLevel = world().activeSceneIndex();
            if (PERSIST_PROPS* keeper = PERSIST_PROPS::instance) keeper->keepProp(*copy);
        }
    }
    if (auto* art = object().getInChildren<SpriteRenderer>(true)) art->setEnabled(true);
    oneUse = false;
    if (Collider2D* c = inUnitCollider.get()) c->setEnabled(false);
}

// The name and the art of a placed candy that differs from its template (another colour,
// another picture); the picture a lift swaps in for holding goes back to the rest one.
void Prop_Candy::takeLooksOf(SceneObject& copy) const {
    copy.setName(object().name());
    std::vector<SpriteRenderer*> mine, theirs;
    collectArt(object(), mine);
    collectArt(copy, theirs);
    auto* prop = object().get<Prop_Controller>();
    const SpriteRenderer* swapped =
        prop && prop->ExpandWhenSelected ? prop->mySpriteRenderer.get() : nullptr;
    for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
        if (mine[i] != swapped)
            theirs[i]->sprite = mine[i]->sprite;
        else if (!prop->CompressedStateSprite.empty())
            theirs[i]->sprite = prop->CompressedStateSprite;
        theirs[i]->color = mine[i]->color;
    }
}

} // namespace paw
