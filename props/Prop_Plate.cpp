/*
 * Picks the plate's picture once, at awake, from the clean flag; an empty picture name or a
 * missing renderer leaves the sprite as it was set.
 */
#include "props/Prop_Plate.h"

#include "core/Rendering.h"

namespace paw {

void Prop_Plate::reflect(Reflector<Prop_Plate>& r) {
    r.field("plateIsClean", &Prop_Plate::plateIsClean);
    r.field("mySpriteRenderer", &Prop_Plate::mySpriteRenderer);
    r.field("CleanPlate", &Prop_Plate::CleanPlate);
    r.field("DirtyPlate", &Prop_Plate::DirtyPlate);
}

void Prop_Plate::awake() {
    const std::string& art = plateIsClean ? CleanPlate : DirtyPlate;
    if (SpriteRenderer* r = mySpriteRenderer.get(); r && !art.empty()) r->sprite = art;
}

} // namespace paw
