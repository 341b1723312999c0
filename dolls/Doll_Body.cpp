#include "dolls/Doll_Body.h"

#include "core/Rendering.h"

namespace paw {

void Doll_Body::reflect(Reflector<Doll_Body>& r) {
    r.field("currentOutfitIndex", &Doll_Body::currentOutfitIndex);
    r.field("isStandingOnFloor", &Doll_Body::isStandingOnFloor);
    r.field("floorYposition", &Doll_Body::floorYposition);
    r.field("isSeated", &Doll_Body::isSeated);
    r.field("myBodySpriteRenderer", &Doll_Body::myBodySpriteRenderer);
    r.field("standingSprite", &Doll_Body::standingSprite);
    r.field("sittingSprite", &Doll_Body::sittingSprite);
    r.field("myFeetSprite", &Doll_Body::myFeetSprite);
    r.op("DollHasBeenSeated", &Doll_Body::DollHasBeenSeated);
}

void Doll_Body::DollHasBeenSeated(bool hasBeenSeated) {
    isSeated = hasBeenSeated;
    if (SpriteRenderer* r = myBodySpriteRenderer.get()) {
        const std::string& art = hasBeenSeated ? sittingSprite : standingSprite;
        if (!art.empty()) r->sprite = art;
    }
    if (SceneObject* feet = myFeetSprite.get()) feet->setActive(!hasBeenSeated);
}

} // namespace paw
