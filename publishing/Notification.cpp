/*
 * Shows a line of text on a panel for a set time. Instance() builds a holder with a hidden panel
 * child on first use, and awake finds that child by its Text and fills the references that Show
 * works with. Show sets text and colour, then starts ShowFor, which opens the panel, waits and
 * closes it. The component sits on the holder, so hiding the panel leaves the component's own
 * object active.
 */
#include "publishing/Notification.h"

#include "core/Ui.h"
#include "core/World.h"

namespace paw {

void Notification::reflect(Reflector<Notification>& r) {
    r.field("obj", &Notification::obj);
    r.field("image", &Notification::image);
    r.field("text", &Notification::text);
    r.field("primaryColor", &Notification::primaryColor);
}

namespace {

// A panel across the top of the screen with a line of text, hidden.
SceneObject& makePlainPanel(World& world, SceneObject& holder) {
    SceneObject& panel = world.createObject("Panel", &holder);
    auto& rect = panel.add<UiRect>();
    rect.anchor = {0.5f, 1.0f};
    rect.offset = {0, -60};
    rect.size = {640, 80};
    rect.raycastTarget = false;
    panel.add<Image>().sprite = "notice_panel";
    auto& t = panel.add<Text>();
    t.fontSize = 34;
    panel.setActive(false);
    return panel;
}

} // namespace

Notification& Notification::Instance(World& world) {
    if (!instance) {
        std::lock_guard<std::mutex> lock(SyncRoot);
        if (!instance) {
            SceneObject& holder = world.createObject("Notification");
            // The panel is made before the component is added, because awake searches the children
            // for it.
            makePlainPanel(world, holder);
            Notification* n = &holder.add<Notification>();
            world.keepAlive(holder);
            world.activate(holder);
            instance = n;
        }
    }
    return *instance;
}

void Notification::awake() {
    if (instance && instance != this) return;
    instance = this;
    if (!obj)
        for (SceneObject* c : object().children())
            if (c->get<Text>()) obj.reset(c);
    if (SceneObject* panel = obj.get()) {
        if (!image) image.reset(panel->get<Image>());
        if (!text) text.reset(panel->get<Text>());
    }
}

void Notification::onDestroy() {
    if (instance == this) instance = nullptr;
}

void Notification::Show(const std::string& s, Color bgColor, float seconds) {
    if (Text* t = text.get()) t->text = s;
    if (Image* i = image.get()) i->color = bgColor;
    // Ends the earlier notice's countdown. Otherwise a notice started 3 seconds into a 4-second
    // one would be hidden after 1 second.
    stopAllSequences();
    startSequence(ShowFor(seconds));
}

Sequence Notification::ShowFor(float seconds) {
    if (SceneObject* panel = obj.get()) panel->setActive(true);
    co_await waitSeconds(seconds);
    // Read again after the wait, since a pointer kept from before it could be out of date.
    if (SceneObject* panel = obj.get()) panel->setActive(false);
}

} // namespace paw
