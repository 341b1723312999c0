#include "props/Prop_Food.h"

#include "core/Analytics.h"
#include "core/Physics.h"
#include "core/World.h"
#include "dolls/Doll_Head.h"
#include "dolls/Doll_Mouth.h"
#include "props/Prop_Controller.h"

namespace paw {

void Prop_Food::reflect(Reflector<Prop_Food>& r) {
    r.field("isOverMouth", &Prop_Food::isOverMouth);
    r.field("dollReference", &Prop_Food::dollReference);
    r.field("myPropController", &Prop_Food::myPropController);
    r.op("OnTouchEnded", &Prop_Food::OnTouchEnded);
}

void Prop_Food::awake() {
    myPropController.reset(object().getInParent<Prop_Controller>());
}

// The item's root: the object of its prop behaviour (two levels up in the templates).
SceneObject& Prop_Food::foodRoot() const {
    if (Prop_Controller* p = myPropController.get()) return p->object();
    SceneObject* up = object().parent();
    if (up && up->parent()) return *up->parent();
    return up ? *up : object();
}

void Prop_Food::OverMouth(bool overMouthBool, Collider2D* otherCollider) {
    SceneObject* mouth = otherCollider ? &otherCollider->object() : nullptr;
    std::erase_if(mouthsEntered_,
                  [&](const Ref<SceneObject>& r) { return !r || r.get() == mouth; });
    if (overMouthBool && mouth) mouthsEntered_.emplace_back(mouth);
    isOverMouth = overMouthBool || !mouthsEntered_.empty();
    if (!mouthsEntered_.empty())
        dollReference = mouthsEntered_.back();
    else if (mouth)
        dollReference.reset(mouth);
}

void Prop_Food::OnTouchEnded() {
    if (!isOverMouth) return;
    SceneObject& root = foodRoot();
    world().analytics().customEvent("FoodEaten",
                                    {{"food type", root.name()}, {"time eaten", world().now()}});
    // Whatever took it on this release lets go first, so nothing is left holding (or
    // locked under) an item that is gone.
    Prop_Controller::takeOutOfPlay(root, Prop_Controller::Leaving::switchedOff);
    SceneObject* mouth = dollReference.get();
    if (!mouth) return;
    if (auto* m = mouth->get<Doll_Mouth>()) m->EatSomething();
    if (auto* head = mouth->getInParent<Doll_Head>()) head->JustEaten();
}

} // namespace paw
