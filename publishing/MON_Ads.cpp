/*
 * Borrows its panel and screens from the PERSISTENCE singleton at start and activates the panel on
 * request. Without that singleton, references already set stay as they are.
 */
#include "publishing/MON_Ads.h"

#include "world/PERSISTENCE.h"

namespace paw {

void MON_Ads::reflect(Reflector<MON_Ads>& r) {
    r.field("FullScreenPanel", &MON_Ads::FullScreenPanel);
    r.field("Screen01", &MON_Ads::Screen01);
    r.field("Screen02", &MON_Ads::Screen02);
    r.op("ShowPanel", &MON_Ads::ShowPanel);
}

void MON_Ads::start() {
    if (PERSISTENCE* registry = PERSISTENCE::instance) {
        Screen01 = registry->Screen01;
        Screen02 = registry->Screen02;
        FullScreenPanel = registry->FullScreenPanel;
    }
}

void MON_Ads::ShowPanel() {
    // A second try, for when start found no registry or the registry had no panel yet.
    if (!FullScreenPanel)
        if (PERSISTENCE* registry = PERSISTENCE::instance)
            FullScreenPanel = registry->FullScreenPanel;
    if (SceneObject* p = FullScreenPanel.get()) p->setActive(true);
}

} // namespace paw
