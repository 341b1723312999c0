#include "props/Prop_Costume.h"

namespace paw {

void Prop_Costume::reflect(Reflector<Prop_Costume>& r) {
    r.field("isHeld", &Prop_Costume::isHeld);
    r.field("isStacked", &Prop_Costume::isStacked);
    r.op("OnTouchBegan", &Prop_Costume::OnTouchBegan);
    r.op("OnTouchEnded", &Prop_Costume::OnTouchEnded);
}

void Prop_Costume::OnTouchBegan() {
    isHeld = true;
}
void Prop_Costume::OnTouchEnded() {
    isHeld = false;
}

} // namespace paw
