#include "props/Prop_Controller.h"

namespace paw {

void Prop_Controller::reflect(Reflector<Prop_Controller>& r) {
    r.field("moveUpBy", &Prop_Controller::moveUpBy);
    r.field("moveUpByVector", &Prop_Controller::moveUpByVector);
    r.field("isSelected", &Prop_Controller::isSelected);
    r.op("OnTouchBegan", &Prop_Controller::OnTouchBegan);
    r.op("OnTouchEnded", &Prop_Controller::OnTouchEnded);
}

void Prop_Controller::awake() {
    moveUpByVector = {0, moveUpBy, object().position().z};
}

void Prop_Controller::OnTouchBegan() {
    isSelected = true;
}

void Prop_Controller::OnTouchEnded() {
    isSelected = false;
}

} // namespace paw
