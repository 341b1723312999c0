#include "world/Doll_Persistence.h"

#include "dolls/Doll_Controller.h"
#include "world/DollData.h"

namespace paw {

void DollData::reflect(Reflector<DollData>& r) {
    r.field("level", &DollData::level);
    r.field("position", &DollData::position);
    r.field("sortingLayerName", &DollData::sortingLayerName);
    r.field("myOrderInLayer", &DollData::myOrderInLayer);
    r.field("costumeIndex", &DollData::costumeIndex);
    r.field("isInCharacterDrawer", &DollData::isInCharacterDrawer);
}

void Doll_Persistence::reflect(Reflector<Doll_Persistence>& r) {
    r.field("dollIsOnLevel", &Doll_Persistence::dollIsOnLevel);
    r.field("lastPosition", &Doll_Persistence::lastPosition);
    r.field("lastSortingLayer", &Doll_Persistence::lastSortingLayer);
    r.field("MyDoll", &Doll_Persistence::MyDoll);
}

void Doll_Persistence::awake() {
    MyDoll.reset(object().get<Doll_Controller>());
}

} // namespace paw
