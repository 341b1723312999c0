/*
 * Builds a playable world from a house's content and steps it frame by frame. Types are registered
 * once per process, then open() reads the content and keeps the options. open(), restart() and
 * reopen() all end in start(), which throws the old world away and builds another from the stored
 * options and the content already read. Success is an empty optional, failure a message. open()
 * has to come first, because reopen(), setResolution() and step() use the world without checking
 * that there is one.
 */
#include "tools/Session.h"

#include "areas/xmas/XMAS_Plate.h"
#include "core/CoreTypes.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Face.h"
#include "dolls/Doll_Foot.h"
#include "dolls/Doll_Head.h"
#include "dolls/Doll_Mouth.h"
#include "dolls/Doll_Sleeve.h"
#include "fixtures/ENV_Bed.h"
#include "fixtures/ENV_Door.h"
#include "fixtures/ENV_Elevator.h"
#include "fixtures/ENV_FloorCollider.h"
#include "fixtures/ENV_FloorMask.h"
#include "fixtures/ENV_FrontDoor.h"
#include "fixtures/ENV_Hob_Burners.h"
#include "fixtures/ENV_Lamp.h"
#include "fixtures/ENV_Seat.h"
#include "fixtures/Machine_Kitchen_Hob.h"
#include "input/CameraCollider.h"
#include "input/Camera_Controller.h"
#include "input/FixedTapable.h"
#include "input/Input_Controller.h"
#include "input/Selectable.h"
#include "input/Tap_Controller.h"
#include "props/MACHINE_Container.h"
#include "props/Prop_Accessory.h"
#include "props/Prop_Bottle.h"
#include "props/Prop_Candy.h"
#include "props/Prop_Container.h"
#include "props/Prop_Controller.h"
#include "props/Prop_Costume.h"
#include "props/Prop_DeliveryBox.h"
#include "props/Prop_Drink.h"
#include "props/Prop_DrinkController.h"
#include "props/Prop_Food.h"
#include "props/Prop_Food_PizzaSlice.h"
#include "props/Prop_Foot.h"
#include "props/Prop_FryingPan.h"
#include "props/Prop_GroceryBag.h"
#include "props/Prop_GroceryBag_SCHOOL.h"
#include "props/Prop_Hat.h"
#include "props/Prop_PizzaBox_Closed.h"
#include "props/Prop_PizzaBox_Open.h"
#include "props/Prop_Plate.h"
#include "props/Prop_ShoppingBag.h"
#include "props/Prop_Stackable.h"
#include "props/Prop_Tray.h"
#include "props/Shop_Bag.h"
#include "props/Shop_Trolley.h"
#include "publishing/AdEventManager.h"
#include "publishing/MON_Ads.h"
#include "publishing/Notification.h"
#include "publishing/Pause.h"
#include "publishing/ShowAD.h"
#include "ui/Character_Drawer.h"
#include "ui/ECON_FreeStar_Manager.h"
#include "ui/ECON_Star.h"
#include "ui/ECON_StarObject.h"
#include "ui/Star_Controller.h"
#include "ui/UI_BoatButton.h"
#include "ui/UI_Button_CharacterDrawer.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "ui/UI_Map.h"
#include "ui/UI_Reward_Meter.h"
#include "ui/UI_SceneChange.h"
#include "ui/UI_SceneChange_School.h"
#include "ui/UI_Star_Meter.h"
#include "ui/UI_TV.h"
#include "world/Doll_Persistence.h"
#include "world/FSM.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_DOLLS.h"
#include "world/PERSIST_Doll.h"
#include "world/PERSIST_PROPS.h"

#include <iostream>

namespace paw {

// The static flag lets every Session::open() call this: the first call fills the global registry
// and later ones return at once. A component class left out of the list does not get into the
// registry from here.
void registerAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry& r = TypeRegistry::global();
    registerCoreTypes(r);
    r.add<Input_Controller>();
    r.add<Camera_Controller>();
    r.add<CameraCollider>();
    r.add<Tap_Controller>();
    r.add<FixedTapable>();
    r.add<Selectable>();
    r.add<Doll_Controller>();
    r.add<Doll_Foot>();
    r.add<Doll_Body>();
    r.add<Doll_Head>();
    r.add<Doll_Face>();
    r.add<Doll_Arm>();
    r.add<Doll_Sleeve>();
    r.add<Doll_Mouth>();
    r.add<Prop_Controller>();
    r.add<Prop_Costume>();
    r.add<Prop_Hat>();
    r.add<Prop_Accessory>();
    r.add<Shop_Bag>();
    r.add<Prop_Tray>();
    r.add<Shop_Trolley>();
    r.add<ENV_Hob_Burners>();
    r.add<Machine_Kitchen_Hob>();
    r.add<Prop_Bottle>();
    r.add<Prop_Candy>();
    r.add<Prop_Drink>();
    r.add<Prop_DrinkController>();
    r.add<Prop_Food_PizzaSlice>();
    r.add<Prop_FryingPan>();
    r.add<Prop_PizzaBox_Open>();
    r.add<Prop_Plate>();
    r.add<Prop_Food>();
    r.add<Prop_Foot>();
    r.add<Prop_Container>();
    r.add<Prop_Stackable>();
    r.add<MACHINE_Container>();
    r.add<XMAS_Plate>();
    r.add<ENV_Door>();
    r.add<ENV_Elevator>();
    r.add<ENV_FloorCollider>();
    r.add<ENV_FloorMask>();
    r.add<ENV_Lamp>();
    r.add<ENV_Seat>();
    r.add<ENV_Bed>();
    r.add<UI_CharacterDrawer_Slot>();
    r.add<UI_CharacterDrawer_Tab>();
    r.add<Character_Drawer>();
    r.add<UI_Button_CharacterDrawer>();
    r.add<Doll_Persistence>();
    r.add<FSM>();
    r.add<PERSISTENCE>();
    r.add<PERSIST_PROPS>();
    r.add<PERSIST_DOLLS>();
    r.add<PERSIST_Doll_01>();
    r.add<PERSIST_Doll_02>();
    r.add<PERSIST_Doll_03>();
    r.add<PERSIST_Doll_04>();
    r.add<PERSIST_Doll_05>();
    r.add<PERSIST_Doll_06>();
    r.add<UI_Reward_Meter>();
    r.add<UI_SceneChange>();
    r.add<UI_SceneChange_School>();
    r.add<UI_BoatButton>();
    r.add<UI_Map>();
    r.add<UI_Button_Map>();
    r.add<UI_Star_Meter>();
    r.add<UI_TV>();
    r.add<Star_Controller>();
    r.add<ECON_FreeStar_Manager>();
    r.add<ECON_StarObject>();
    r.add<ECON_Star>();
    r.add<ENV_FrontDoor>();
    r.add<Prop_DeliveryBox>();
    r.add<Prop_PizzaBox_Closed>();
    r.add<Prop_GroceryBag>();
    r.add<Prop_GroceryBag_SCHOOL>();
    r.add<Prop_ShoppingBag>();
    r.add<AdEventManager>();
    r.add<Notification>();
    r.add<ShowAD>();
    r.add<ShowBlackAd>();
    r.add<Pause>();
    r.add<MON_Ads>();
}

// Each service is replaced only if its path is not empty; otherwise the world keeps the one it
// already has.
void installUserServices(World& w, const EnvLookup& env) {
    if (std::string path = analyticsFilePath(env); !path.empty())
        w.setAnalytics(std::make_unique<JsonLinesAnalytics>(path));
    if (std::string path = preferencesFilePath(env); !path.empty()) {
        auto prefs = std::make_unique<FilePreferences>(path);
        // Loads before the move below, which leaves prefs null. Problems don't stop the
        // installation: the preferences go into the world either way.
        std::vector<std::string> problems = prefs->load();
        w.setPreferences(std::move(prefs));
        for (std::string& p : problems) {
            // Printed first, because the next line moves the string away.
            std::cerr << "pawhouse: " << p << '\n';
            w.log().write(std::move(p));
        }
    }
}

std::optional<std::string> Session::open(const Options& options) {
    registerAllTypes();
    // A failure here returns before options_ is assigned, so the earlier options stay in force.
    if (auto e = ContentPack::open(options.contentDir, options.house, content_)) return e->text();
    options_ = options;
    return restart();
}

std::optional<std::string> Session::restart() {
    return start(nullptr);
}

std::optional<std::string> Session::reopen() {
    // What was stored when the game closed: a child's device ends it without a teardown.
    std::map<std::string, int> saved = world_->preferences().values();
    // The map is a copy because start() destroys the old world before it builds the new
    // preferences. A pointer to this local is enough, since it is used only during the call.
    return start(&saved);
}

void Session::setResolution(Vec2 pixels) {
    // Kept in the options too, because start() sizes each new world from them.
    options_.resolution = pixels;
    world_->setResolution(pixels);
}

std::optional<std::string> Session::start(const std::map<std::string, int>* saved) {
    const Options& options = options_;
    world_.reset(); // the old world's objects go before the new one's come
    // These counters are static and outlive the world, so they are zeroed after the old objects
    // are gone and before the new scene loads.
    FSM::dollCount = 0;
    FSM::propCount = 0;
    world_ = std::make_unique<World>();
    World& w = *world_;
    // Tests whether a seed was given, not its value, so 0 counts as a seed. With one, every
    // restart begins from the same random state.
    if (options.seed) w.random().seed(*options.seed);
    w.setResolution(options.resolution);
    // The world gets a pointer to content_, which Session declares before world_, so on
    // destruction the world goes first.
    w.setSceneSource(&content_);
    content_.applySettings(w);
    // User files win over saved values. Either way the preferences are in place before the scene
    // loads, for whatever reads them during loading.
    if (options.userFiles)
        installUserServices(w);
    else if (saved)
        w.setPreferences(std::make_unique<MemoryPreferences>(*saved));
    int index = -1;
    const std::string& s = options.scene;
    // One to six digits are a build index: "12" gives 12, and the largest, 999999, still fits an
    // int, so stoi can't overflow. Anything else, such as "1234567" or an empty string, is looked
    // up as a name.
    if (!s.empty() && s.size() <= 6 && s.find_first_not_of("0123456789") == std::string::npos)
        index = std::stoi(s);
    else
        index = content_.sceneIndex(s);
    // Catches both a failed name lookup and a number with no scene behind it. By now the old world
    // is gone and the new one stays without a scene.
    if (index < 0 || content_.sceneName(index).empty())
        return "house \"" + content_.houseName() + "\" has no scene \"" + s + "\"";
    if (auto err = w.loadSceneNow(index)) return *err;
    return std::nullopt;
}

// Touches go in before the step so that this frame acts on them. dt is passed on uncut; keeping to
// kMaxFrameDt is up to the caller.
void Session::step(float dt, std::vector<Touch> touches) {
    world_->setTouches(std::move(touches));
    world_->step(dt);
}

} // namespace paw
