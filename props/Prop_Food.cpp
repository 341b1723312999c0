#include "props/Prop_Food.h"

namespace paw {

void Prop_Food::reflect(Reflector<Prop_Food>& r) {
    r.field("isHeld", &Prop_Food::isHeld);
    r.op("OnTouchBegan", &Prop_Food::OnTouchBegan);
    r.op("OnTouchEnded", &Prop_Food::OnTouchEnded);
}

void Prop_Food::OnTouchBegan() {
    isHeld = true;
}
void Prop_Food::OnTouchEnded() {
    isHeld = false;
}

} // namespace paw
