#include "tools/Invariants.h"

#include "areas/xmas/XMAS_Plate.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Face.h"
#include "dolls/Doll_Foot.h"
#include "dolls/Doll_Head.h"
#include "fixtures/ENV_Bed.h"
#include "fixtures/ENV_FloorCollider.h"
#include "fixtures/FloorContacts.h"
#include "fixtures/Machine_Kitchen_Hob.h"
#include "input/Camera_Controller.h"
#include "input/Input_Controller.h"
#include "input/Selectable.h"
#include "props/MACHINE_Container.h"
#include "props/Prop_Accessory.h"
#include "props/Prop_Container.h"
#include "props/Prop_Controller.h"
#include "props/Prop_Foot.h"
#include "props/Prop_Hat.h"
#include "props/Prop_Stackable.h"
#include "ui/ECON_FreeStar_Manager.h"
#include "ui/ECON_StarObject.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "ui/UI_Reward_Meter.h"
#include "ui/UI_Star_Meter.h"
#include "world/Doll_Persistence.h"
#include "world/FSM.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_DOLLS.h"
#include "world/PERSIST_Doll.h"
#include "world/PERSIST_PROPS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace paw {

namespace {

constexpr float kHuge = 1e7f; // no coordinate of a house comes near this

std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

bool finite(float v) {
    return std::isfinite(v) && std::fabs(v) < kHuge;
}
bool finite(Vec2 v) {
    return finite(v.x) && finite(v.y);
}
bool finite(Vec3 v) {
    return finite(v.x) && finite(v.y) && finite(v.z);
}

// Local poses of every object, world poses of what moves on its own (bodies, cameras): a
// world pose is finite when its chain of local poses is.
void checkFinite(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    for (SceneObject* o : f.objects)
        if (!finite(o->localPosition()) || !finite(o->localScale()) || !finite(o->localRotation()))
            out.push_back({"finite", "\"" + o->path() + "\" has a pose that is not finite"});
    for (Rigidbody2D* b : f.world.physics().bodies()) {
        if (!f.isLive(b)) continue;
        const Pose p = b->object().worldPose();
        if (!finite(b->velocity) || !finite(p.position) || !finite(p.scale) || !finite(p.rotation))
            out.push_back(
                {"finite", "\"" + b->object().path() + "\" moves to a place that is not finite"});
    }
    for (Camera* c : f.all<Camera>())
        if (!(finite(c->orthographicSize) && c->orthographicSize > 0) ||
            !finite(c->object().position()))
            out.push_back(
                {"finite", "\"" + c->object().path() + "\" has a camera that is not usable"});
}

// The lists the world, the physics and the screen keep of behaviours, objects, colliders,
// bodies and controls: each entry live, each list reported once.
void checkHeldLists(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    std::set<std::string_view> reported;
    auto held = [&](const void* p, const char* list) {
        if (!f.isLive(p) && reported.insert(list).second)
            out.push_back({"links", std::string(list) + " hold an object that is gone"});
    };
    f.world.forEachHeld(held);
    f.world.physics().forEachHeld(held);
    for (const UiRect* r : f.world.ui().controls())
        held(r, "the screen's controls");
}

// The scene-loaded listeners: each a live behaviour, listening once (twice, it would take
// each load twice).
void checkSceneListeners(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    std::vector<const void*> keys = f.world.sceneLoadedKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        Component* c = f.componentAt(keys[i]);
        if (!c || !c->asBehaviour()) {
            out.push_back({"links", "the scene-loaded listeners call a listener that is gone"});
            continue;
        }
        const auto times = std::count(keys.begin(), keys.end(), keys[i]);
        if (times > 1 && std::find(keys.begin(), keys.end(), keys[i]) == keys.begin() + i)
            out.push_back({"links", "\"" + c->object().path() + "\" (" + c->typeName() +
                                        ") hears each scene load " + std::to_string(times) +
                                        " times"});
    }
}

// An event's listeners are live objects.
void checkEventTargets(const Invariants::Frame& f, const Event& e, const char* name,
                       std::vector<Invariants::Broken>& out) {
    e.forEachTarget([&](const void* target) {
        if (!f.isLive(target))
            out.push_back({"links", std::string(name) + " calls a listener that is gone"});
    });
}

// The static events of the drawer tabs, the hob and the selectables: each calls a live
// object.
void checkMoreListeners(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    auto listeners = [&](const Event& e, const char* name) { checkEventTargets(f, e, name, out); };
    listeners(UI_CharacterDrawer_Tab::ChangeTabEvent, "UI_CharacterDrawer_Tab.ChangeTabEvent");
    listeners(Machine_Kitchen_Hob::OnActivateBurners, "Machine_Kitchen_Hob.OnActivateBurners");
    listeners(Machine_Kitchen_Hob::OnDeactivateBurners, "Machine_Kitchen_Hob.OnDeactivateBurners");
    listeners(Selectable::MoveCameraLeft, "Selectable.MoveCameraLeft");
    listeners(Selectable::MoveCameraRight, "Selectable.MoveCameraRight");
}

// The keepers' own lists: an entry once set names a live object of its kind (a handle that
// reads empty means the keeper still lists something destroyed). The doll keeper's entries
// are dolls, the prop keeper's items, the free-star manager's seven spots stars; the drum's
// filled slots of the registry hold live items.
void checkKeeperLists(std::vector<Invariants::Broken>& out) {
    auto say = [&](const std::string& d) { out.push_back({"links", d}); };
    auto entries = [&](const auto& list, const std::string& name, auto isKind, const char* kind) {
        for (size_t i = 0; i < list.size(); ++i) {
            const SceneObject* o = list[i].get();
            const std::string entry = " (entry " + std::to_string(i) + ")";
            if (list[i].isNull()) continue;
            if (!o)
                say(name + " lists an object that is gone" + entry);
            else if (!isKind(*o))
                say(name + " lists \"" + o->path() + "\", which is no " + kind + entry);
        }
    };
    if (const PERSIST_DOLLS* k = PERSIST_DOLLS::instance)
        entries(
            k->allDolls, "PERSIST_DOLLS.allDolls",
            [](const SceneObject& o) { return o.get<Doll_Controller>() != nullptr; }, "doll");
    if (const PERSIST_PROPS* k = PERSIST_PROPS::instance)
        entries(
            k->allProps, "PERSIST_PROPS.allProps",
            [](const SceneObject& o) { return o.get<Prop_Controller>() != nullptr; }, "item");
    if (const ECON_FreeStar_Manager* m = ECON_FreeStar_Manager::instance) {
        const std::vector<Ref<ECON_StarObject>> spots{m->Star01, m->Star02, m->Star03, m->Star04,
                                                      m->Star05, m->Star06, m->Star07};
        for (size_t i = 0; i < spots.size(); ++i)
            if (!spots[i].isNull() && !spots[i])
                say("ECON_FreeStar_Manager spot " + std::to_string(i + 1) + " is gone");
        for (int k : m->StarsToActicate)
            if (k < 0 || k > ECON_FreeStar_Manager::kSpots)
                say("ECON_FreeStar_Manager.StarsToActicate names spot " + std::to_string(k));
    }
    if (const PERSISTENCE* r = PERSISTENCE::instance) {
        const std::vector<Ref<SceneObject>> drum{r->firstProp, r->secondProp, r->thirdProp,
                                                 r->fourthProp, r->fifthProp};
        for (int n = 0; n < std::min<int>(r->slotsFilled, 5); ++n)
            if (!drum[n].isNull() && !drum[n])
                say("PERSISTENCE drum slot " + std::to_string(n + 1) +
                    " holds an item that is gone");
    }
}

// Raw links the runtime and the game keep besides handles: each must name a live object.
void checkLinks(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    for (SceneObject* o : f.objects) {
        if (SceneObject* p = o->parent()) {
            const auto& kids = p->children();
            if (!f.isLive(p) || std::find(kids.begin(), kids.end(), o) == kids.end())
                out.push_back({"links", "\"" + o->path() + "\" has a parent that is gone"});
        }
        for (SceneObject* c : o->children())
            if (!f.isLive(c) || c->parent() != o)
                out.push_back({"links", "\"" + o->path() + "\" lists a child that is gone"});
    }
    for (Collider2D* c : f.world.physics().colliders())
        if (!f.isLive(c)) out.push_back({"links", "the physics keeps a collider that is gone"});
    for (Rigidbody2D* b : f.world.physics().bodies())
        if (!f.isLive(b)) out.push_back({"links", "the physics keeps a body that is gone"});
    auto listeners = [&](const Event& e, const char* name) { checkEventTargets(f, e, name, out); };
    listeners(Doll_Controller::MoveCameraLeft, "Doll_Controller.MoveCameraLeft");
    listeners(Doll_Controller::MoveCameraRight, "Doll_Controller.MoveCameraRight");
    listeners(Doll_Controller::OnDollSortingGroupIncrement,
              "Doll_Controller.OnDollSortingGroupIncrement");
    listeners(Prop_Controller::MoveCameraLeft, "Prop_Controller.MoveCameraLeft");
    listeners(Prop_Controller::MoveCameraRight, "Prop_Controller.MoveCameraRight");
    listeners(Prop_Controller::OnPropSortingGroupIncrement,
              "Prop_Controller.OnPropSortingGroupIncrement");
    auto singleton = [&](const void* instance, const char* name) {
        if (instance && !f.isLive(instance))
            out.push_back({"links", std::string(name) + ".instance is gone"});
    };
    singleton(Camera_Controller::instance, "Camera_Controller");
    singleton(FSM::instance, "FSM");
    singleton(PERSISTENCE::instance, "PERSISTENCE");
    singleton(PERSIST_DOLLS::instance, "PERSIST_DOLLS");
    singleton(PERSIST_PROPS::instance, "PERSIST_PROPS");
    singleton(ECON_FreeStar_Manager::instance, "ECON_FreeStar_Manager");
    singleton(PERSIST_Doll_01::instance, PERSIST_Doll_01::kTypeName);
    singleton(PERSIST_Doll_02::instance, PERSIST_Doll_02::kTypeName);
    singleton(PERSIST_Doll_03::instance, PERSIST_Doll_03::kTypeName);
    singleton(PERSIST_Doll_04::instance, PERSIST_Doll_04::kTypeName);
    singleton(PERSIST_Doll_05::instance, PERSIST_Doll_05::kTypeName);
    singleton(PERSIST_Doll_06::instance, PERSIST_Doll_06::kTypeName);
    checkMoreListeners(f, out);
    checkKeeperLists(out);
    checkHeldLists(f, out);
    checkSceneListeners(f, out);
}

void checkSequences(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    for (const World::SequenceInfo& s : f.world.sequenceList()) {
        if (s.stopped) continue;
        if (!f.world.isAlive(s.ownerObject) || !f.isLive(s.owner)) {
            out.push_back({"sequences", "sequence " + std::to_string(s.id) +
                                            " runs for an object that is gone"});
            continue;
        }
        const SceneObject& o = s.owner->object();
        if (!o.activeInHierarchy())
            out.push_back({"sequences", "sequence " + std::to_string(s.id) +
                                            " still runs on the inactive \"" + o.path() + "\""});
    }
}

// The draw-order counters only ever go up.
Invariants::Check counterCheck() {
    auto last = std::make_shared<std::pair<int, int>>(FSM::dollCount, FSM::propCount);
    return [last](const Invariants::Frame&, std::vector<Invariants::Broken>& out) {
        if (FSM::dollCount < last->first)
            out.push_back({"counters", "FSM.dollCount went down from " +
                                           std::to_string(last->first) + " to " +
                                           std::to_string(FSM::dollCount)});
        if (FSM::propCount < last->second)
            out.push_back({"counters", "FSM.propCount went down from " +
                                           std::to_string(last->second) + " to " +
                                           std::to_string(FSM::propCount)});
        *last = {std::max(last->first, FSM::dollCount), std::max(last->second, FSM::propCount)};
    };
}

// ---- Dolls --------------------------------------------------------------------------------

// Whether a state that holds now has held for longer than grace (since[id]: when it began).
bool lasts(std::map<uint64_t, double>& since, uint64_t id, bool now, double time, double grace) {
    if (!now) {
        since.erase(id);
        return false;
    }
    return time - since.emplace(id, time).first->second > grace;
}

struct DollScene {
    std::vector<const SceneObject*> fingered; // objects some finger holds
    std::vector<const Behaviour*> flying;     // owners of running sequences, one a sequence
    float lowestFloor = -kHuge;               // bottom of the lowest floor trigger
};

DollScene gatherDollScene(const Invariants::Frame& f) {
    DollScene s;
    float lowest = kHuge;
    for (Input_Controller* input : f.all<Input_Controller>())
        for (const Ref<SceneObject>& held : input->touchedObjects)
            if (SceneObject* h = held.get()) s.fingered.push_back(h);
    for (Collider2D* c : f.world.physics().colliders())
        if (f.isLive(c) && c->object().layer() == Doll_Foot::kFloorLayer && c->isActiveAndEnabled())
            lowest = std::min(lowest, c->bounds().min.y);
    if (lowest < kHuge) s.lowestFloor = lowest;
    for (const World::SequenceInfo& q : f.world.sequenceList())
        if (!q.stopped) s.flying.push_back(q.owner);
    return s;
}

std::string sortingLayerOf(const Doll_Controller& d) {
    const SortingGroup* g = d.mySortingGroup.get();
    return g ? g->sortingLayerName() : std::string{};
}

// Band of depths of a settled doll: one unit below the level's base, plus the 0.01 steps
// back that other dolls' settles give it.
bool inBand(const Doll_Controller& d, float z) {
    float base = static_cast<float>(-d.FloorLayer - 10);
    if (d.FloorLayer >= 51 && d.FloorLayer <= 56)
        base = -8.0f - static_cast<float>((d.FloorLayer - 51) % 3);
    if (d.FloorLayer == -2) base = -8;
    return z >= base - 1.001f && z <= base + 0.011f;
}

// A floor's or stair's draw band ("Floor01".."Floor36", "Staircase01".."03"): the layers a
// doll stands in.
bool isStandingBand(const std::string& layer, int floorLayer) {
    if (layer == "HiddenDoll") return floorLayer == -2;
    return (layer.size() == 7 && layer.rfind("Floor", 0) == 0) ||
           (layer.size() == 11 && layer.rfind("Staircase", 0) == 0);
}

// A bed's sleeper mark names a doll by her seat point (laid in here) or by her root (put
// back after a load).
bool bedNames(const ENV_Bed& b, const Doll_Controller& d) {
    const SceneObject* o = b.dollInBed.get();
    return b.isOccupied && o && (o == d.dollsArse.get() || o == &d.object());
}

// Asleep: in a live bed marked taken by her, whose entry in the bed table names her and is
// marked taken.
std::string bedPlace(const Doll_Controller& d) {
    const SceneObject* bed = d.BedTransform.get();
    if (!bed || !bed->activeInHierarchy()) return "asleep but her bed is gone";
    const ENV_Bed* b = bed->get<ENV_Bed>();
    if (!b) return "asleep on \"" + bed->path() + "\", which is no bed";
    if (!bedNames(*b, d))
        return "asleep in bed " + std::to_string(b->bedNumber) + ", which is marked " +
               (b->isOccupied ? "taken by another" : "free");
    PERSISTENCE* registry = PERSISTENCE::instance;
    if (!registry) return {};
    const int* sleeper = registry->dollInBed(b->bedNumber);
    const bool* taken = registry->isOccupiedBed(b->bedNumber);
    if (!sleeper || !taken || *sleeper != d.dollID || !*taken)
        return "asleep in bed " + std::to_string(b->bedNumber) + ", whose entry names doll " +
               (sleeper ? std::to_string(*sleeper) : std::string("none")) +
               (taken && *taken ? "" : " and is marked free");
    return {};
}

// What one doll shows, read once for every place.
struct DollMarks {
    const Doll_Controller& d;
    const SceneObject& o;
    const Rigidbody2D* body;
    std::string layer;
    bool kinematic, dynamic, fingered, loose, inSlot, sliding, moved, sitting;
};

DollMarks readMarks(const Doll_Controller& d, const DollScene& s) {
    const SceneObject& o = d.object();
    const Rigidbody2D* body = d.myRigidbody2D.get();
    const SceneObject* keeper =
        PERSIST_DOLLS::instance ? &PERSIST_DOLLS::instance->object() : nullptr;
    const int sequences = static_cast<int>(std::count(s.flying.begin(), s.flying.end(), &d));
    const bool sliding = d.isSlidingIntoBed();
    const Doll_Body* pose = d.myBody.get();
    return {.d = d,
            .o = o,
            .body = body,
            .layer = sortingLayerOf(d),
            .kinematic = body && body->bodyType == BodyType::Kinematic,
            .dynamic = body && body->bodyType == BodyType::Dynamic,
            .fingered = std::find(s.fingered.begin(), s.fingered.end(), &o) != s.fingered.end(),
            .loose = !o.parent() || o.parent() == keeper,
            .inSlot = o.parent() && o.parent()->get<UI_CharacterDrawer_Slot>(),
            .sliding = sliding,
            .moved = sequences > (sliding ? 1 : 0),
            .sitting = pose && pose->isSitting};
}

std::string heldPlace(const DollMarks& m) {
    if (m.layer != "Selected") return "held but drawn in \"" + m.layer + "\"";
    if (!m.kinematic) return "held but not kinematic";
    if (!m.loose) return "held but parented to \"" + m.o.parent()->path() + "\"";
    return {};
}

std::string slidePlace(const DollMarks& m) {
    const SceneObject* bed = m.d.BedTransform.get();
    if (m.layer != "HiddenDoll") return "sliding into bed but drawn in \"" + m.layer + "\"";
    if (!m.kinematic) return "sliding into bed but not kinematic";
    if (!bed || !bed->activeInHierarchy()) return "sliding into bed but her bed is gone";
    const ENV_Bed* b = bed->get<ENV_Bed>();
    if (b && !bedNames(*b, m.d))
        return "sliding into bed " + std::to_string(b->bedNumber) + ", which is marked " +
               (b->isOccupied ? "taken by another" : "free");
    return {};
}

std::string flightPlace(const DollMarks& m) {
    if (!m.moved) return "drawn in the drawer but neither in a slot nor flying to one";
    if (!m.kinematic) return "flying into the drawer but not kinematic";
    return {};
}

// In her own slot: shown 1.4 below it, or parked 13 below it, and the slot marked taken.
std::string slotPlace(const DollMarks& m) {
    const Doll_Controller& d = m.d;
    const SceneObject* slot = d.myCharacterDrawerSlot.get();
    if (m.o.parent() != slot)
        return "in the drawer slot \"" + m.o.parent()->path() + "\", which is not hers";
    if (m.layer != "CharacterDrawer") return "in her drawer slot but drawn in \"" + m.layer + "\"";
    if (!m.kinematic) return "in her drawer slot but not kinematic";
    if (!d.overCharacterDrawer) return "in her drawer slot but not over the drawer";
    const Vec3 p = m.o.position(), sp = slot->position();
    const bool atSlot = std::fabs(p.x - sp.x) < 0.01f && (std::fabs(p.y - (sp.y - 1.4f)) < 0.01f ||
                                                          std::fabs(p.y - (sp.y - 13.0f)) < 0.01f);
    if (!atSlot)
        return "in her drawer slot but at (" + num(p.x) + ", " + num(p.y) + "), slot at (" +
               num(sp.x) + ", " + num(sp.y) + ")";
    const UI_CharacterDrawer_Slot* sc = d.myCDSlot_Component.get();
    const UI_CharacterDrawer_Tab* tc = d.myCDTab_Component.get();
    if (sc && tc && !sc->isOccupiedOnTab(tc->tabNumber))
        return "in her drawer slot but the slot is marked empty";
    return {};
}

std::string seatPlace(const DollMarks& m) {
    const SceneObject* chair = m.d.ChairTransform.get();
    if (!m.loose) return "seated but parented to \"" + m.o.parent()->path() + "\"";
    if (!m.d.OnChair || !chair) return "seated but on no chair";
    if (!chair->activeInHierarchy())
        return "seated on the inactive chair \"" + chair->path() + "\"";
    if (!m.kinematic) return "seated but not kinematic";
    return {};
}

std::string sleepPlace(const DollMarks& m) {
    if (!m.loose) return "asleep but parented to \"" + m.o.parent()->path() + "\"";
    if (!m.kinematic) return "asleep but not kinematic";
    return bedPlace(m.d);
}

// The floor her feet stand in, read from the floor itself: live and on, her feet inside
// it, of the level she is drawn for, and she at its height plus the lift. Her feet hear of
// a floor they left (or that was switched off) at the next physics step, so a floor that
// disagrees with her sets `waits`: reported once that lasts beyond a step or two. A floor
// that is gone sends nothing and is reported at once.
std::string floorUnderFeet(const DollMarks& m, bool& waits) {
    const Doll_Controller& d = m.d;
    const std::string stood = "standing on level " + std::to_string(d.FloorLayer);
    const SceneObject* feet = d.myFeet.get();
    const Doll_Foot* foot = feet ? feet->get<Doll_Foot>() : nullptr;
    const Collider2D* floor = foot ? foot->floorStoodIn() : nullptr;
    if (!d.collidingWithFloor || !floor) return stood + " but her feet are in no floor";
    waits = true;
    if (!floor->isActiveAndEnabled())
        return stood + " but her floor \"" + floor->object().path() + "\" is switched off";
    const Collider2D* sole = feet->get<Collider2D>();
    const std::string name = "\"" + floor->object().path() + "\"";
    if (sole && !sole->bounds().overlaps(floor->bounds()))
        return stood + " but her feet are outside her floor " + name;
    const ENV_FloorCollider* band = floor->object().get<ENV_FloorCollider>();
    if (band && band->floorColliderLevel != d.FloorLayer)
        return stood + " but her floor " + name + " is level " +
               std::to_string(band->floorColliderLevel);
    const float lift = d.isPushingTrolley ? 2.6f : 0.9f;
    const float y = floor->object().position().y + lift;
    if (std::fabs(m.o.position().y - y) >= 0.01f)
        return stood + " at y " + num(m.o.position().y) + ", but her floor " + name +
               " holds her at " + num(y);
    waits = false;
    return {};
}

std::string standPlace(const DollMarks& m, bool& waits) {
    const Doll_Controller& d = m.d;
    const Vec3 p = m.o.position();
    const std::string band = Doll_Controller::sortingLayerForLevel(d.FloorLayer);
    const float lift = d.isPushingTrolley ? 2.6f : 0.9f;
    const bool atRest = std::fabs(p.y - (d.floorVector.y + lift)) < 0.01f;
    if (band.empty() || m.layer != band || !atRest)
        return "kinematic in mid-air with no finger on her (\"" + m.layer + "\", FloorLayer " +
               std::to_string(d.FloorLayer) + ", y " + num(p.y) + ", rest height " +
               num(d.floorVector.y + lift) + ")";
    if (std::string e = floorUnderFeet(m, waits); !e.empty()) return e;
    if (!inBand(d, p.z))
        return "standing in \"" + m.layer + "\" at depth " + num(p.z) + ", out of its band";
    return {};
}

// What the places saw besides a complaint.
struct DollSeen {
    bool below = false; // falling below the lowest floor
    bool waits = false; // her floor disagrees with her feet, who hear of it at the next step
};

std::string fallPlace(const DollMarks& m, const DollScene& s, bool& below) {
    if (!m.body->simulated) return "dynamic but not simulated: she hangs in mid-air";
    below = !m.moved && m.o.position().y < s.lowestFloor - 3;
    return {};
}

std::string pushPlace(const DollMarks& m, const DollScene& s, bool& below) {
    return m.dynamic ? fallPlace(m, s, below) : std::string{};
}

// Why a doll that fits no place fits none.
std::string noPlace(const DollMarks& m) {
    if (!m.loose) return "parented to \"" + m.o.parent()->path() + "\"";
    if (!m.body) return "has no rigid body";
    if (!m.kinematic && !m.dynamic) return "has a static body";
    bool waits = false; // standing is not her place: the complaint is that she hangs
    return standPlace(m, waits);
}

// The places a doll can be, each known by its own marks. She must be in exactly one of
// them; none or several is reported (naming them all), else whatever is wrong in that one:
//   held       isSelected, and a finger on her (the two marks must agree): "Selected",
//              kinematic, loose
//              (loose: no parent, or the doll keeper's object, which keeps her across loads)
//   to bed     her slide into the bed she was dropped on runs (and no flight into the
//              drawer took over): "HiddenDoll", kinematic, her bed (BedTransform) live;
//              OnBed is off, her collider being off on the way
//   to drawer  drawn in "CharacterDrawer" out of any slot: a sequence of hers runs, kinematic
//   in drawer  parented to a drawer slot: her own, "CharacterDrawer", kinematic, over the
//              drawer (isInCD only when she was dropped there: a load stows her without
//              it), at the slot (1.4 below it when shown, 13 below when parked), the slot
//              marked taken
//   seated     sitting (her body's pose): on a live, active chair (OnChair, ChairTransform),
//              kinematic
//   in bed     asleep (dollIsSleeping): kinematic, in a live bed, see bedPlace
//   standing   loose, kinematic, drawn in a floor's or stair's band: the band of
//              FloorLayer, at the floor's height plus the lift, her feet in that floor (live,
//              its level FloorLayer, holding her at her height), in the depth band
//   pushed     loose, a sequence of hers runs, and dynamic (then as falling) or kinematic
//              out of the floors' and the drawer's bands: pushed out of the drawer
//   falling    loose, dynamic, no sequence of hers: simulated; below the lowest floor of
//              the scene (below set) she must be put back within a physics step or two
//   hidden     inactive: see hiddenPlace
std::string dollPlace(const Doll_Controller& d, const DollScene& s, DollSeen& seen) {
    const DollMarks m = readMarks(d, s);
    struct Place {
        const char* name;
        bool fits;
        std::function<std::string()> wrong;
    };
    if (m.fingered != d.isSelected) // held is known by both marks: they must agree
        return m.fingered ? "a finger holds her but she is not selected (" + m.layer + ")"
                          : "selected with no finger on her";
    const bool band = m.loose && m.kinematic && isStandingBand(m.layer, d.FloorLayer);
    // A push moves her falling, or kinematic out of the floors' bands (off a bed she slid
    // towards); it takes over from a slide into bed at the slide's next frame.
    const bool pushed =
        m.loose && m.moved && !m.sliding &&
        (m.dynamic || (m.kinematic && !band && m.layer != Doll_Controller::kDrawerLayer));
    const Place places[] = {
        {"held", d.isSelected, [&] { return heldPlace(m); }},
        {"sliding into bed", m.sliding && m.layer != Doll_Controller::kDrawerLayer,
         [&] { return slidePlace(m); }},
        {"flying into the drawer", m.layer == Doll_Controller::kDrawerLayer && !m.inSlot,
         [&] { return flightPlace(m); }},
        {"in the drawer", m.inSlot, [&] { return slotPlace(m); }},
        {"seated", m.sitting, [&] { return seatPlace(m); }},
        {"in bed", d.dollIsSleeping, [&] { return sleepPlace(m); }},
        {"standing", band, [&] { return standPlace(m, seen.waits); }},
        {"pushed out of the drawer", pushed, [&] { return pushPlace(m, s, seen.below); }},
        {"falling", m.loose && m.dynamic && !m.moved, [&] { return fallPlace(m, s, seen.below); }},
    };
    std::vector<const Place*> fit;
    for (const Place& p : places)
        if (p.fits) fit.push_back(&p);
    if (fit.size() == 1) return fit.front()->wrong();
    if (fit.empty()) return noPlace(m);
    // In several: the first complaint of a place she is in, then every place she is in.
    std::string names, first;
    for (const Place* p : fit) {
        names += (names.empty() ? "" : ", ") + std::string(p->name);
        if (first.empty()) first = p->wrong();
    }
    return (first.empty() ? "" : first + "; ") + "in " + std::to_string(fit.size()) +
           " places at once: " + names;
}

// The level the keepers keep her for: her per-doll keeper's, else the doll keeper's (when
// it lists her); none when no keeper keeps her.
std::optional<int> keptLevel(const Doll_Controller& d) {
    std::optional<int> level;
    auto perDoll = [&](const auto* keeper) {
        if (keeper && keeper->MyDoll.get() == &d) level = keeper->dollIsOnLevel;
    };
    perDoll(PERSIST_Doll_01::instance);
    perDoll(PERSIST_Doll_02::instance);
    perDoll(PERSIST_Doll_03::instance);
    perDoll(PERSIST_Doll_04::instance);
    perDoll(PERSIST_Doll_05::instance);
    perDoll(PERSIST_Doll_06::instance);
    if (level) return level;
    const PERSIST_DOLLS* keeper = PERSIST_DOLLS::instance;
    const Doll_Persistence* keep = d.myDollPersistence.get();
    if (!keeper || !keep) return {};
    for (const Ref<SceneObject>& listed : keeper->allDolls)
        if (listed.get() == &d.object()) return keep->dollIsOnLevel;
    return {};
}

// Hidden (inactive) only for another scene: a keeper keeps her for a level that is not the
// scene shown.
std::string hiddenPlace(const Doll_Controller& d, int active) {
    const std::optional<int> level = keptLevel(d);
    if (!level) return "hidden, but no keeper keeps her for another scene";
    if (*level == active)
        return "hidden, but the keepers keep her for this scene (" + std::to_string(active) + ")";
    return {};
}

// A doll placed by a scene finds her floor at the first physics step after she is made, and a
// doll placed by the keeper after a load at the first step after the load; until then she is
// where she was put, so her place is checked from the step after.
struct DollCheck {
    std::map<uint64_t, double> firstSeen;  // doll object id -> game time first seen
    std::map<uint64_t, double> belowSince; // doll object id -> game time she fell below
    std::map<uint64_t, double> oddSince;   // doll object id -> since her floor disagrees
    uint64_t loads = 0;                    // scene loads seen so far

    void operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out);
};

void DollCheck::operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    const int active = f.world.activeSceneIndex();
    if (active == 0) return; // the map leaves dolls untouched
    if (f.world.sceneLoadCount() != loads) {
        loads = f.world.sceneLoadCount();
        firstSeen.clear();
        belowSince.clear();
        oddSince.clear();
    }
    DollScene scene = gatherDollScene(f);
    const double now = f.world.timeExact();
    const double grace = 2.0 * f.world.physics().fixedStep;
    for (Doll_Controller* d : f.all<Doll_Controller>()) {
        SceneObject* o = &d->object();
        const double seen = firstSeen.emplace(o->id(), now).first->second;
        if (now - seen < grace) continue;
        DollSeen place;
        const std::string e =
            o->activeInHierarchy() ? dollPlace(*d, scene, place) : hiddenPlace(*d, active);
        const bool lasting = lasts(oddSince, o->id(), place.waits, now, grace);
        if (!e.empty() && (!place.waits || lasting))
            out.push_back({"doll", "\"" + o->path() + "\" " + e});
        if (lasts(belowSince, o->id(), place.below, now, grace)) {
            out.push_back({"doll", "\"" + o->path() + "\" fell below the lowest floor (y " +
                                       num(o->position().y) + ", floor bottom " +
                                       num(scene.lowestFloor) + ")"});
        }
        if (d->myOrderInLayer < 0 || d->myOrderInLayer > FSM::dollCount)
            out.push_back({"doll", "\"" + o->path() + "\" has draw order " +
                                       std::to_string(d->myOrderInLayer) + " beyond 0.." +
                                       std::to_string(FSM::dollCount)});
    }
}

// Every doll of the house is here exactly once: the dolls first seen (the doll keeper's
// list, and every doll object) stay, no two objects carry one doll id, and every doll but
// a shop doll is the doll keeper's entry of her id.
struct RosterCheck {
    std::map<int, std::string> roster; // doll id -> name, from the first frame with a keeper

    void operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out);
};

void RosterCheck::operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    const PERSIST_DOLLS* keeper = PERSIST_DOLLS::instance;
    if (!keeper) return;
    std::map<int, std::vector<const Doll_Controller*>> byId;
    for (const Doll_Controller* d : f.all<Doll_Controller>())
        if (!d->isShopDoll) byId[d->dollID].push_back(d);
    if (roster.empty())
        for (const auto& [id, dolls] : byId)
            roster.emplace(id, dolls.front()->object().name());
    for (const auto& [id, name] : roster)
        if (!byId.count(id))
            out.push_back(
                {"roster", "doll " + std::to_string(id) + " (\"" + name + "\") is missing"});
    for (const auto& [id, dolls] : byId) {
        const SceneObject& o = dolls.front()->object();
        if (dolls.size() > 1)
            out.push_back({"roster", std::to_string(dolls.size()) + " objects are doll " +
                                         std::to_string(id) + ": \"" + o.path() + "\" and \"" +
                                         dolls[1]->object().path() + "\""});
        const size_t at = static_cast<size_t>(id);
        for (const Doll_Controller* d : dolls)
            if (id < 0 || at >= keeper->allDolls.size() ||
                keeper->allDolls[at].get() != &d->object())
                out.push_back({"roster", "\"" + d->object().path() + "\" (doll " +
                                             std::to_string(id) +
                                             ") is not the doll keeper's entry of her id"});
    }
}

// The drawer from both sides: every slot's doll of a tab names that slot and tab, every
// doll names a slot that lists her on her tab, at most one doll names a slot and tab, and
// a slot marked taken on a tab has its doll in it (or held, or flying into it).
void checkDrawer(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    if (f.world.activeSceneIndex() == 0) return; // the map leaves dolls untouched
    auto say = [&](const std::string& d) { out.push_back({"drawer", d}); };
    for (const UI_CharacterDrawer_Slot* slot : f.all<UI_CharacterDrawer_Slot>()) {
        const std::string at = "slot \"" + slot->object().path() + "\"";
        for (int t = 1; t <= UI_CharacterDrawer_Slot::kTabs; ++t) {
            const Doll_Controller* d = slot->dollOfTab(t);
            const std::string tab = " on tab " + std::to_string(t);
            if (!d) {
                if (slot->isOccupiedOnTab(t)) say(at + " is marked taken" + tab + " by no doll");
                continue;
            }
            const UI_CharacterDrawer_Tab* own = d->myCDTab_Component.get();
            if (d->myCDSlot_Component.get() != slot || !own || own->tabNumber != t)
                say(at + " lists \"" + d->object().path() + "\"" + tab +
                    ", who names another slot or tab");
            const SceneObject& o = d->object();
            const bool in = o.parent() == &slot->object() || d->isSelected ||
                            sortingLayerOf(*d) == Doll_Controller::kDrawerLayer;
            if (slot->isOccupiedOnTab(t) && !in && o.activeInHierarchy())
                say(at + " is marked taken" + tab + ", but \"" + o.path() + "\" is not in it");
        }
    }
    std::map<std::pair<const void*, int>, std::string> taken; // (slot, tab) -> doll
    for (const Doll_Controller* d : f.all<Doll_Controller>()) {
        const UI_CharacterDrawer_Slot* slot = d->myCDSlot_Component.get();
        const UI_CharacterDrawer_Tab* tab = d->myCDTab_Component.get();
        const std::string who = "\"" + d->object().path() + "\"";
        if (d->isShopDoll || !slot || !tab) continue;
        if (d->myCharacterDrawerSlot.get() != &slot->object())
            say(who + " names two slots: \"" +
                (d->myCharacterDrawerSlot ? d->myCharacterDrawerSlot->path() : "") + "\" and \"" +
                slot->object().path() + "\"");
        if (slot->dollOfTab(tab->tabNumber) != d)
            say(who + " names slot \"" + slot->object().path() + "\" on tab " +
                std::to_string(tab->tabNumber) + ", which lists another doll");
        auto [it, fresh] = taken.emplace(std::make_pair(slot, tab->tabNumber), who);
        if (!fresh)
            say(who + " and " + it->second + " share slot \"" + slot->object().path() +
                "\" on tab " + std::to_string(tab->tabNumber));
    }
}

// ---- Beds ---------------------------------------------------------------------------------

// The beds from the bed table's side: a bed marked taken has its sleeper in it (asleep
// there, or sliding into it); the bed table's entry of a bed of this scene agrees with the
// bed; an entry of a bed of another scene names a doll who was in it when that scene went
// (her mark of a bed stays, and her next release or the next load settles it) and sleeps
// nowhere here. A load puts sleepers back, and they find their beds at the first physics
// step after it, so the beds are checked from the step after.
struct BedCheck {
    uint64_t loads = ~uint64_t{0};
    double loadedAt = 0;

    void operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out);
};

bool inThisBed(const Doll_Controller& d, const SceneObject& bed) {
    return d.object().activeInHierarchy() && d.BedTransform.get() == &bed &&
           (d.dollIsSleeping || d.isSlidingIntoBed());
}

std::string bedName(const ENV_Bed& b) {
    return "bed " + std::to_string(b.bedNumber) + " (\"" + b.object().path() + "\")";
}

// A bed of this scene against its sleeper and its entry in the bed table.
void checkLiveBed(const ENV_Bed& b, std::vector<Invariants::Broken>& out) {
    auto say = [&](const std::string& d) { out.push_back({"beds", bedName(b) + d}); };
    const SceneObject* mark = b.dollInBed.get();
    const Doll_Controller* d = mark ? mark->getInParent<Doll_Controller>() : nullptr;
    if (b.isOccupied && !d) say(" is marked taken by nobody");
    if (b.isOccupied && d && !inThisBed(*d, b.object()))
        say(" is marked taken by \"" + d->object().path() + "\", who is not in it");
    PERSISTENCE* registry = PERSISTENCE::instance;
    if (!registry || !registry->isOccupiedBed(b.bedNumber)) return;
    if (registry->transformBed(b.bedNumber)->get() != &b.object()) return;
    const bool taken = *registry->isOccupiedBed(b.bedNumber);
    const int who = *registry->dollInBed(b.bedNumber);
    if (taken != b.isOccupied || (taken && d && who != d->dollID))
        say(std::string(" is marked ") + (b.isOccupied ? "taken" : "free") +
            ", but the bed table has it " +
            (taken ? "taken by doll " + std::to_string(who) : std::string("free")));
}

// An entry of the bed table for a bed that is not in this scene.
void checkAwayBed(int n, const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    PERSISTENCE& table = *PERSISTENCE::instance;
    if (!*table.isOccupiedBed(n)) return;
    const int who = *table.dollInBed(n);
    const std::string entry = "the bed table has bed " + std::to_string(n) +
                              " of another scene taken by doll " + std::to_string(who);
    const PERSIST_DOLLS* keeper = PERSIST_DOLLS::instance;
    const Doll_Controller* d = nullptr;
    if (keeper && who >= 0 && who < static_cast<int>(keeper->allDolls.size()))
        if (const SceneObject* o = keeper->allDolls[static_cast<size_t>(who)].get())
            d = o->get<Doll_Controller>();
    if (!d || !f.isLive(d)) {
        out.push_back({"beds", entry + ", who is no doll"});
        return;
    }
    if (d->object().activeInHierarchy() && (d->dollIsSleeping || d->isSlidingIntoBed()))
        out.push_back({"beds", entry + ", but \"" + d->object().path() + "\" sleeps here"});
    else if (!d->OnBed)
        out.push_back({"beds", entry + ", but \"" + d->object().path() + "\" has left it"});
}

void BedCheck::operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    if (f.world.activeSceneIndex() == 0) return; // the map leaves dolls untouched
    const double now = f.world.timeExact();
    if (f.world.sceneLoadCount() != loads) {
        loads = f.world.sceneLoadCount();
        loadedAt = now;
    }
    if (now - loadedAt < 2.0 * f.world.physics().fixedStep) return;
    for (const ENV_Bed* b : f.all<ENV_Bed>())
        if (b->object().activeInHierarchy()) checkLiveBed(*b, out);
    PERSISTENCE* registry = PERSISTENCE::instance;
    if (!registry) return;
    for (int n = 1; n <= 6; ++n) {
        const SceneObject* bed = registry->transformBed(n)->get();
        if (!bed || !bed->activeInHierarchy()) checkAwayBed(n, f, out);
    }
}

// ---- Items --------------------------------------------------------------------------------

struct PropScene {
    std::vector<const SceneObject*> fingered; // objects some finger holds
    std::vector<const Behaviour*> flying;     // owners of running sequences
    const PERSIST_PROPS* keeper = PERSIST_PROPS::instance;
    const SceneObject* keeperObject = keeper ? &keeper->object() : nullptr;
    float lowestSurface = -kHuge; // bottom of the lowest floor or shelf an item lands on
};

PropScene gatherPropScene(const Invariants::Frame& f, const DollScene& dolls) {
    PropScene s{dolls.fingered, dolls.flying};
    if (auto lowest =
            lowestFloorBottom(f.world, {Prop_Foot::kPropSurfaceLayer, Prop_Foot::kFloorLayer}))
        s.lowestSurface = *lowest;
    return s;
}

bool contains(const std::vector<const SceneObject*>& v, const SceneObject* o) {
    return std::find(v.begin(), v.end(), o) != v.end();
}

// Worn: a hat on the head that names it, glasses or a beard on the face that names them.
bool wornBy(const SceneObject& wearer, const SceneObject& item) {
    if (const Doll_Head* head = wearer.get<Doll_Head>())
        if (head->isWearingHat && head->hatOnHead.get() == &item) return true;
    if (const Doll_Face* face = wearer.get<Doll_Face>())
        return (face->isWearingGlasses && face->glassesOnHead.get() == &item) ||
               (face->isWearingBeard && face->beardOnHead.get() == &item);
    return false;
}

// Held by something else: a head or face that wears it, a paw, a container, a plate, the
// washing machine, or another
// item of a pile. Returns "" when the holder and the item agree, else what is wrong; sets
// `held` when one of these holds it.
std::string propHolder(const Prop_Controller& p, bool& held) {
    const SceneObject& o = p.object();
    const SceneObject* parent = o.parent();
    held = true;
    if (parent && (parent->get<Doll_Head>() || parent->get<Doll_Face>())) {
        if (wornBy(*parent, o)) return {};
        return "on the head \"" + parent->path() + "\", which wears something else";
    }
    if (p.isChildedToDoll) {
        const Doll_Arm* arm = parent ? parent->get<Doll_Arm>() : nullptr;
        if (!arm) return "in a paw but parented to \"" + (parent ? parent->path() : "") + "\"";
        if (arm->itemBeingHeld.get() != &o || !arm->currentlyHoldingProp)
            return "in the paw \"" + parent->path() + "\", which holds something else";
        if (!parent->parent() || !parent->parent()->get<Doll_Controller>())
            return "in the paw \"" + parent->path() + "\" of no doll";
        return {};
    }
    if (parent && parent->get<Doll_Arm>())
        return "under the paw \"" + parent->path() + "\" but not in it";
    if (p.inContainer) {
        auto* box = parent ? parent->get<Prop_Container>() : nullptr;
        if (!box)
            return "in a container but parented to \"" + (parent ? parent->path() : "") + "\"";
        const Ref<SceneObject>* slots[] = {
            &box->firstProp, &box->secondProp,  &box->thirdProp, &box->fourthProp, &box->fifthProp,
            &box->sixthProp, &box->seventhProp, &box->eightProp, &box->ninthProp,  &box->tenthProp};
        for (int n = 0; n < std::clamp(box->slotsFilled, 0, Prop_Container::kSlots); ++n)
            if (slots[n]->get() == &o) return {};
        return "in the container \"" + parent->path() + "\", which lists it in no slot";
    }
    if (p.onPlate) {
        if (!parent || !parent->get<XMAS_Plate>())
            return "on a plate but parented to \"" + (parent ? parent->path() : "") + "\"";
        return {};
    }
    if (p.inMachine) {
        const PERSISTENCE* r = PERSISTENCE::instance;
        const bool listed = r && (r->firstProp.get() == &o || r->secondProp.get() == &o ||
                                  r->thirdProp.get() == &o || r->fourthProp.get() == &o ||
                                  r->fifthProp.get() == &o);
        return listed ? std::string{} : "in the washing machine, which lists it in no slot";
    }
    const Prop_Stackable* pile = o.getInChildren<Prop_Stackable>();
    if (pile && pile->isStacked) {
        const Prop_Controller* below = parent ? parent->getInParent<Prop_Controller>() : nullptr;
        if (!below) return "stacked but on no item";
        return {};
    }
    // Carried by the item it belongs to: a pizza box's slices, a tray's or a bag's load, a
    // dispenser's candy.
    if (parent && parent->get<Prop_Controller>()) return {};
    held = false;
    return {};
}

// The places an item can be, from its fields. Returns "" when it is in one of them, else
// what is wrong (see the table in docs/scripting.md):
//   gone       inactive (binned, flushed, or under an inactive object)
//   held       isSelected, a finger holds it, "Selected", kinematic, under the keeper
//   hidden     kept for another scene: scale 0, collider off, body not simulated
//   worn, in a paw, a container, on a plate, in the machine, on a pile (see propHolder)
//   moving     a sequence of its own runs (a bounce, a slide over the drawer)
//   falling    dynamic and simulated; below the lowest surface (below set) it must be put
//              back within a physics step or two
//   resting    kinematic, its foot on a surface, in the band of FloorLayer, at the surface's
//              height plus floorOffset
//   over the drawer   let go over it: kinematic where the slide left it
//   unmoved    never lifted: kinematic where it was first seen, and in no other place but
//              hidden since (firstPlace is null once it has been)
struct PropSeen {
    bool below = false;   // falling below the lowest surface
    bool waiting = false; // kinematic in none of the places
    bool unmoved = false; // placed as never lifted
    bool hidden = false;  // gone or hidden for another scene
};
std::string propPlace(const Prop_Controller& p, const PropScene& s, const Vec3* firstPlace,
                      PropSeen& seen) {
    const SceneObject& o = p.object();
    seen.hidden = !o.activeInHierarchy();
    if (seen.hidden) return {};
    const Rigidbody2D* body = p.myRigidbody2D.get();
    const bool kinematic = body && body->bodyType == BodyType::Kinematic;
    const SortingGroup* group = p.mySortingGroup.get();
    const std::string layer = group ? group->sortingLayerName() : std::string{};
    const bool fingered = contains(s.fingered, &o);
    const bool loose = !o.parent() || o.parent() == s.keeperObject;
    if (fingered != p.isSelected)
        return fingered ? "a finger holds it but it is not selected"
                        : "selected with no finger on it";
    const Vec3 scale = o.localScale();
    if (scale.x == 0 && scale.y == 0) {
        seen.hidden = true;
        if (p.isSelected) return "held but hidden";
        const BoxCollider2D* box = p.myBoxCollider2D.get();
        if (box && box->enabled()) return "hidden (scale 0) but its collider is on";
        if (body && body->simulated) return "hidden (scale 0) but its body is simulated";
        return {};
    }
    if (p.isSelected) {
        if (group && layer != "Selected") return "held but drawn in \"" + layer + "\"";
        if (!kinematic) return "held but not kinematic";
        if (!loose) return "held but parented to \"" + o.parent()->path() + "\"";
        return {};
    }
    bool held = false;
    if (std::string e = propHolder(p, held); held) return e;
    if (std::find(s.flying.begin(), s.flying.end(), &p) != s.flying.end()) return {};
    if (!loose) return "parented to \"" + o.parent()->path() + "\"";
    if (!body) return {};
    const Vec3 at = o.position();
    if (body->bodyType == BodyType::Dynamic) {
        if (!body->simulated) return "dynamic but not simulated: it hangs in mid-air";
        seen.below = at.y < s.lowestSurface - 3;
        return {};
    }
    if (!kinematic) return "has a static body";
    const std::string band = Prop_Controller::sortingLayerForLevel(p.FloorLayer);
    const bool atRest = std::fabs(at.y - (p.floorVector.y + p.floorOffset)) < 0.01f;
    if (p.collidingWithFloor && !band.empty() && (!group || layer == band) && atRest) return {};
    if (p.overCD) return {};
    seen.unmoved = firstPlace && std::fabs(at.x - firstPlace->x) < 1e-3f &&
                   std::fabs(at.y - firstPlace->y) < 1e-3f;
    if (seen.unmoved) return {};
    seen.waiting = true;
    return "kinematic in mid-air with no finger on it (\"" + layer + "\", FloorLayer " +
           std::to_string(p.FloorLayer) + ", y " + num(at.y) + ", rest height " +
           num(p.floorVector.y + p.floorOffset) + ")";
}

// An item shown in scene 1 or 2 belongs there: the keeper hides the others at each load;
// and an item the keeper keeps hidden in scene 1 or 2 belongs to another scene: the keeper
// shows those of the scene at each load, and one hidden in its own scene would be lost to
// the child until a load.
std::string propScene(const Prop_Controller& p, const PropScene& s, int active) {
    const SceneObject& o = p.object();
    if (!o.activeInHierarchy() || o.parent() != s.keeperObject || p.isChildedToDoll || p.isSelected)
        return {};
    const Vec3 scale = o.localScale();
    if (scale.x == 0 && scale.y == 0) {
        if (s.keeper && s.keeper->isKept(o) && (active == 1 || active == 2) &&
            p.propIsOnLevel == active)
            return "is hidden in scene " + std::to_string(active) + ", which it belongs to";
        return {};
    }
    const int level = p.propIsOnLevel;
    if (level < 1 || level > 3 || active == level) return {};
    return "shown in scene " + std::to_string(active) + " but it belongs to scene " +
           std::to_string(level);
}

// A kinematic item out of every place above may be on its way into one for a physics step
// or two (put back after a fall, it lands when its foot meets the surface).
struct PropCheck {
    std::map<uint64_t, Vec3> firstPlace;   // item object id -> where it was first seen
    std::set<uint64_t> placed;             // items seen in a place other than unmoved
    std::map<uint64_t, double> oddSince;   // item object id -> game time it left every place
    std::map<uint64_t, double> belowSince; // item object id -> game time it fell below

    void operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out);
};

void PropCheck::operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    const int active = f.world.activeSceneIndex();
    if (active == 0) return; // the map leaves items untouched
    const PropScene scene = gatherPropScene(f, gatherDollScene(f));
    const double now = f.world.timeExact();
    const double grace = 2.0 * f.world.physics().fixedStep;
    for (Prop_Controller* p : f.all<Prop_Controller>()) {
        SceneObject* o = &p->object();
        const Vec3* first = nullptr;
        if (!placed.count(o->id()))
            first = &firstPlace.emplace(o->id(), o->position()).first->second;
        PropSeen seen;
        const std::string e = propPlace(*p, scene, first, seen);
        if (!seen.unmoved && !seen.hidden) placed.insert(o->id());
        const bool lasting = lasts(oddSince, o->id(), seen.waiting, now, grace);
        if (!e.empty() && (!seen.waiting || lasting))
            out.push_back({"prop", "\"" + o->path() + "\" " + e});
        if (lasts(belowSince, o->id(), seen.below, now, grace))
            out.push_back({"prop", "\"" + o->path() + "\" fell below the lowest surface (y " +
                                       num(o->position().y) + ", surface bottom " +
                                       num(scene.lowestSurface) + ")"});
        if (std::string wrong = propScene(*p, scene, active); !wrong.empty())
            out.push_back({"prop", "\"" + o->path() + "\" " + wrong});
        if (o->parent() == scene.keeperObject && scene.keeper && !scene.keeper->isKept(*o))
            out.push_back({"prop", "\"" + o->path() +
                                       "\" hangs under the prop keeper but is "
                                       "not in PERSIST_PROPS.allProps"});
        if (p->myOrderInLayer < 0 || p->myOrderInLayer > FSM::propCount)
            out.push_back({"prop", "\"" + o->path() + "\" has draw order " +
                                       std::to_string(p->myOrderInLayer) + " beyond 0.." +
                                       std::to_string(FSM::propCount)});
    }
}

// From the holders' side: an item in a slot of a container is in that container (marked
// so, and hanging under it), one in a slot of the washing machine's drum or of the drum's
// copy in the registry is marked in the machine, and an item a paw holds hangs under that
// paw, marked in a paw. Otherwise the holder keeps a place for an item that has left it.
void checkHoldersSide(const Invariants::Frame& f,
                      const std::function<void(const SceneObject&, const std::string&)>& say) {
    for (Prop_Container* c : f.all<Prop_Container>()) {
        const SceneObject* items[] = {c->firstProp.get(),   c->secondProp.get(), c->thirdProp.get(),
                                      c->fourthProp.get(),  c->fifthProp.get(),  c->sixthProp.get(),
                                      c->seventhProp.get(), c->eightProp.get(),  c->ninthProp.get(),
                                      c->tenthProp.get()};
        for (int n = 0; n < std::clamp(c->slotsFilled, 0, Prop_Container::kSlots); ++n) {
            const Prop_Controller* p = items[n] ? items[n]->get<Prop_Controller>() : nullptr;
            if (p && (!p->inContainer || items[n]->parent() != &c->object()))
                say(*items[n], "lies in slot " + std::to_string(n + 1) + " of \"" +
                                   c->object().path() + "\" but is not in it");
        }
    }
    auto drummed = [&](const SceneObject* item, const std::string& drum, int n) {
        const Prop_Controller* p = item ? item->get<Prop_Controller>() : nullptr;
        if (p && !p->inMachine)
            say(*item, "lies in slot " + std::to_string(n + 1) + " of " + drum +
                           " but is not marked in the machine");
    };
    for (MACHINE_Container* m : f.all<MACHINE_Container>()) {
        const SceneObject* items[] = {m->firstProp.get(), m->secondProp.get(), m->thirdProp.get(),
                                      m->fourthProp.get(), m->fifthProp.get()};
        for (int n = 0; n < std::clamp(m->slotsFilled, 0, 5); ++n)
            drummed(items[n], "\"" + m->object().path() + "\"", n);
    }
    if (const PERSISTENCE* r = PERSISTENCE::instance) {
        const SceneObject* items[] = {r->firstProp.get(), r->secondProp.get(), r->thirdProp.get(),
                                      r->fourthProp.get(), r->fifthProp.get()};
        for (int n = 0; n < std::clamp(r->slotsFilled, 0, 5); ++n)
            drummed(items[n], "the registry's drum", n);
    }
    for (Doll_Arm* arm : f.all<Doll_Arm>()) {
        const SceneObject* item = arm->itemBeingHeld.get();
        const Prop_Controller* p = item ? item->get<Prop_Controller>() : nullptr;
        if (arm->currentlyHoldingProp && p &&
            (item->parent() != &arm->object() || !p->isChildedToDoll))
            say(*item, "is held by the paw \"" + arm->object().path() + "\" but is not in it");
    }
}

// Worn, contained and drummed items: a worn hat or pair of glasses hangs under the live head
// or face that names it; an item in a container or the drum lies in exactly one slot of
// exactly one, and every slot up to the count holds a live item.
void checkHeld(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    auto say = [&](const SceneObject& o, const std::string& what) {
        out.push_back({"held", "\"" + o.path() + "\" " + what});
    };
    for (Doll_Head* head : f.all<Doll_Head>()) {
        SceneObject* hat = head->hatOnHead.get();
        if (head->isWearingHat && hat && hat->parent() != &head->object())
            say(*hat, "is worn by \"" + head->object().path() + "\" but hangs elsewhere");
    }
    for (Doll_Face* face : f.all<Doll_Face>())
        for (SceneObject* item : {face->glassesOnHead.get(), face->beardOnHead.get()})
            if (item && item->parent() != &face->object() &&
                (item == face->glassesOnHead.get() ? face->isWearingGlasses : face->isWearingBeard))
                say(*item, "is worn by \"" + face->object().path() + "\" but hangs elsewhere");
    std::map<const SceneObject*, int> slots;
    auto count = [&](const SceneObject* holder, const std::vector<const SceneObject*>& items,
                     int filled) {
        for (int n = 0; n < static_cast<int>(items.size()); ++n) {
            if (n < filled && !items[n]) say(*holder, "has an empty slot " + std::to_string(n + 1));
            if (n < filled && items[n]) ++slots[items[n]];
            if (n >= filled && items[n]) say(*holder, "keeps an item above its count");
        }
    };
    for (Prop_Container* c : f.all<Prop_Container>())
        count(&c->object(),
              {c->firstProp.get(), c->secondProp.get(), c->thirdProp.get(), c->fourthProp.get(),
               c->fifthProp.get(), c->sixthProp.get(), c->seventhProp.get(), c->eightProp.get(),
               c->ninthProp.get(), c->tenthProp.get()},
              c->slotsFilled);
    for (MACHINE_Container* m : f.all<MACHINE_Container>())
        count(&m->object(),
              {m->firstProp.get(), m->secondProp.get(), m->thirdProp.get(), m->fourthProp.get(),
               m->fifthProp.get()},
              m->slotsFilled);
    for (const auto& [item, n] : slots)
        if (n != 1) say(*item, "lies in " + std::to_string(n) + " slots");
    for (Prop_Controller* p : f.all<Prop_Controller>())
        if (p->inContainer && !slots.count(&p->object()) && p->object().activeInHierarchy())
            say(p->object(), "is in a container but in none of its slots");
    checkHoldersSide(f, say);
}

// The reward meter's trips: a delivery under way has a live door (or is still on its way
// to scene 1), an island trip is on the island (or on its way), and the star meter is
// hidden only for a trip. Otherwise the button would stay dead, or the meters away, for
// the rest of the run.
void checkRewardTrips(const Invariants::Frame& f, const UI_Reward_Meter& m,
                      const std::function<void(const std::string&)>& broken) {
    if (m.deliveryUnderWay && !m.rewardMeterIsChangingScene && !m.deliveryDoor())
        broken("a delivery waits for a front door that is gone");
    if (m.tripUnderWay && !m.rewardMeterIsChangingScene && f.world.activeSceneIndex() != 3)
        broken("an island trip is under way in scene " +
               std::to_string(f.world.activeSceneIndex()));
    const UI_Star_Meter* stars = m.myStarMeter.get();
    if (stars && !m.tripUnderWay && !stars->object().activeSelf())
        broken("the star meter is hidden with no island trip under way");
}

// The reward loop: the meters' counts stay in range, no star flies into a hidden star
// meter, the badge is up exactly while rewards wait, the trips end, and the free stars lit
// are the manager's own spots, each counted once and held.
void checkRewards(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    auto broken = [&](const std::string& d) { out.push_back({"rewards", d}); };
    for (const UI_Star_Meter* m : f.all<UI_Star_Meter>()) {
        if (m->meterCount < 0 || m->meterCount > m->meterSize)
            broken("star meter count " + std::to_string(m->meterCount) + " outside 0.." +
                   std::to_string(m->meterSize));
        if (m->starsInFlight != 0 && !m->object().activeInHierarchy())
            broken("a star flies into the hidden star meter (" + std::to_string(m->starsInFlight) +
                   " in flight)");
    }
    for (const UI_Reward_Meter* m : f.all<UI_Reward_Meter>()) {
        if (m->rewardCounter < 0) broken("reward count " + std::to_string(m->rewardCounter));
        if (m->rewardMeterVisible != (m->rewardCounter > 0))
            broken("reward badge " + std::string(m->rewardMeterVisible ? "up" : "away") + " with " +
                   std::to_string(m->rewardCounter) + " rewards");
        checkRewardTrips(f, *m, broken);
    }
    const ECON_FreeStar_Manager* manager = ECON_FreeStar_Manager::instance;
    int lit = 0;
    for (const ECON_StarObject* s : f.all<ECON_StarObject>()) {
        if (!s->object().activeInHierarchy()) continue;
        const ECON_FreeStar_Manager* own = s->myFreeStarManager.get();
        if (!own || own != manager) {
            broken("free star \"" + s->object().path() + "\" belongs to no live manager");
            continue;
        }
        if (!s->isLit) continue;
        ++lit;
        int k = 0;
        for (int i = 1; i <= ECON_FreeStar_Manager::kSpots; ++i)
            if (manager->spot(i) == s) k = i;
        if (k == 0)
            broken("lit star \"" + s->object().path() + "\" is none of the seven spots");
        else if (manager->isAvailable(k))
            broken("spot " + std::to_string(k) + " is lit and free to light again");
    }
    if (manager) {
        if (manager->numberOfFreeStarsOnScreen != lit)
            broken(std::to_string(lit) + " free stars lit, " +
                   std::to_string(manager->numberOfFreeStarsOnScreen) + " counted");
        if (lit + manager->numberOfFreeStarsReserved > ECON_FreeStar_Manager::kSpots)
            broken("more free stars lit and chosen than spots");
    }
}

} // namespace

bool Invariants::Frame::isLive(const void* p) const {
    return std::binary_search(live.begin(), live.end(), p);
}

Component* Invariants::Frame::componentAt(const void* p) const {
    auto it = std::lower_bound(
        components.begin(), components.end(), p,
        [](const Component* c, const void* q) { return static_cast<const void*>(c) < q; });
    return it != components.end() && static_cast<const void*>(*it) == p ? *it : nullptr;
}

Invariants::Invariants(Rules rules) {
    add("finite", checkFinite);
    add("links", checkLinks);
    add("sequences", checkSequences);
    if (rules == Rules::Runtime) return;
    add("counters", counterCheck());
    add("doll", DollCheck{});
    add("roster", RosterCheck{});
    add("drawer", checkDrawer);
    add("beds", BedCheck{});
    add("prop", PropCheck{});
    add("held", checkHeld);
    add("rewards", checkRewards);
}

std::string firstBroken(const std::vector<Invariants::Broken>& broken) {
    return broken.empty() ? std::string{} : broken.front().text();
}

void Invariants::add(std::string name, Check check) {
    checks_.emplace_back(std::move(name), std::move(check));
}

// The gathered objects and components stay valid while no object is made or removed and no
// component added: the object count, the newest object's id and the component count tell.
std::vector<Invariants::Broken> Invariants::check(World& world) {
    std::vector<SceneObject*> objects = world.objects();
    size_t components = 0;
    for (SceneObject* o : objects)
        components += o->components().size();
    const std::array<uint64_t, 3> key{objects.size(), objects.empty() ? 0 : objects.back()->id(),
                                      components};
    if (!frame_ || &frame_->world != &world || key != key_) {
        frame_ = std::make_unique<Frame>(Frame{world, std::move(objects), {}, {}, {}});
        Frame& f = *frame_;
        f.live.reserve(f.objects.size() + components);
        f.components.reserve(components);
        for (SceneObject* o : f.objects) {
            f.live.push_back(o);
            for (const auto& c : o->components()) {
                f.live.push_back(c.get());
                f.components.push_back(c.get());
                f.byType[c->typeName()].push_back(c.get());
            }
        }
        std::sort(f.live.begin(), f.live.end());
        std::sort(f.components.begin(), f.components.end(), std::less<>());
        key_ = key;
    }
    std::vector<Broken> out;
    for (auto& [name, c] : checks_)
        c(*frame_, out);
    return out;
}

} // namespace paw
