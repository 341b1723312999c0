/*
 * Makes one tab the shown one by way of a static event shared by the tabs. show() raises it, the
 * enabled tabs hide, and the raising tab then comes forward. start, ShowPanel and OpenCD all go
 * through show(), then set isActiveTab and pass tabNumber to the slots.
 */
#include "ui/UI_CharacterDrawer_Tab.h"

#include "core/Media.h"
#include "core/Rendering.h"
#include "publishing/AdEventUtils.h"
#include "ui/UI_CharacterDrawer_Slot.h"

namespace paw {

void UI_CharacterDrawer_Tab::reflect(Reflector<UI_CharacterDrawer_Tab>& r) {
    using T = UI_CharacterDrawer_Tab;
    r.field("tabNumber", &T::tabNumber);
    r.field("mySpriteRenderer", &T::mySpriteRenderer);
    r.field("myAudioSource", &T::myAudioSource);
    r.field("backgroundSprite", &T::backgroundSprite);
    r.field("backgroundSpriteRenderer", &T::backgroundSpriteRenderer);
    r.field("isActiveTab", &T::isActiveTab);
    r.field("Slot01", &T::Slot01);
    r.field("Slot02", &T::Slot02);
    r.field("Slot03", &T::Slot03);
    r.field("Slot04", &T::Slot04);
    r.field("Slot05", &T::Slot05);
    r.field("Slot06", &T::Slot06);
    r.op("ShowPanel", &T::ShowPanel);
    r.op("OpenCD", &T::OpenCD);
    r.op("HidePanel", &T::HidePanel);
    r.op("UpdateSlots", &T::UpdateSlots);
    r.op("AnimateTab", &T::AnimateTab);
}

void UI_CharacterDrawer_Tab::onEnable() {
    ChangeTabEvent.add<&UI_CharacterDrawer_Tab::HidePanel>(this);
}

void UI_CharacterDrawer_Tab::onDisable() {
    // The event is static and outlives the tab, so a handler left behind could be called on an
    // object that is gone.
    ChangeTabEvent.remove<&UI_CharacterDrawer_Tab::HidePanel>(this);
}

void UI_CharacterDrawer_Tab::start() {
    if (isActiveTab) {
        show();
        // Set again because show() raises the event, and this tab's own HidePanel has just cleared
        // the flag.
        isActiveTab = true;
        UpdateSlots();
    }
}

void UI_CharacterDrawer_Tab::ShowPanel() {
    AdEventUtils::ShowInterstitialAd(world());
    show();
    if (AudioSource* a = myAudioSource.get()) a->Play();
    isActiveTab = true;
    UpdateSlots();
}

void UI_CharacterDrawer_Tab::OpenCD() {
    if (tabNumber != 1) {
        // The picture is left alone here; it drops back when tab 1 raises the event from its own
        // OpenCD.
        isActiveTab = false;
        return;
    }
    show();
    isActiveTab = true;
    UpdateSlots();
}

void UI_CharacterDrawer_Tab::show() {
    // Must come first: it also runs this tab's HidePanel, which would otherwise put the picture
    // back at -6.
    ChangeTabEvent.raise();
    if (SpriteRenderer* s = mySpriteRenderer.get()) s->sortingOrder = kShownOrder;
    if (SpriteRenderer* b = backgroundSpriteRenderer.get()) b->sprite = backgroundSprite;
}

void UI_CharacterDrawer_Tab::HidePanel() {
    if (SpriteRenderer* s = mySpriteRenderer.get()) s->sortingOrder = kHiddenOrder;
    isActiveTab = false;
}

void UI_CharacterDrawer_Tab::UpdateSlots() {
    // Slots left unset are skipped, so a tab works with fewer than six.
    for (const Ref<UI_CharacterDrawer_Slot>* slot :
         {&Slot01, &Slot02, &Slot03, &Slot04, &Slot05, &Slot06})
        if (UI_CharacterDrawer_Slot* s = slot->get()) s->ChangeTab(tabNumber);
}

void UI_CharacterDrawer_Tab::AnimateTab() {
    if (ParticleSystem* p = object().getInChildren<ParticleSystem>()) p->Play(true);
}

} // namespace paw
