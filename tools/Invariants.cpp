#include "tools/Invariants.h"

#include "areas/xmas/XMAS_Plate.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Face.h"
#include "dolls/Doll_Foot.h"
#include "dolls/Doll_Head.h"
#include "fixtures/ENV_Bed.h"
#include "fixtures/FloorContacts.h"
#include "input/Camera_Controller.h"
#include "input/Input_Controller.h"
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
#include "world/FSM.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_DOLLS.h"
#include "world/PERSIST_PROPS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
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
    auto listeners = [&](const Event& e, const char* name) {
        e.forEachTarget([&](const void* target) {
            if (!f.isLive(target))
                out.push_back({"links", std::string(name) + " calls a listener that is gone"});
        });
    };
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

struct DollScene {
    std::vector<const SceneObject*> fingered; // objects some finger holds
    std::vector<const Behaviour*> flying;     // owners of running sequences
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

// Asleep: in a live bed whose entry in the bed table names her and is marked taken.
std::string bedPlace(const Doll_Controller& d) {
    const SceneObject* bed = d.BedTransform.get();
    if (!bed || !bed->activeInHierarchy()) return "asleep but her bed is gone";
    const ENV_Bed* b = bed->get<ENV_Bed>();
    if (!b) return "asleep on \"" + bed->path() + "\", which is no bed";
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

// The places a doll can be, from her fields. Returns "" when she is in exactly one of
// them, else what is wrong:
//   held       isSelected, a finger holds her, "Selected", kinematic, loose
// (loose: no parent, or the doll keeper's object, which keeps her across loads)
//   to bed     her slide into the bed she was dropped on runs: "HiddenDoll", kinematic,
//              her bed (BedTransform) live; OnBed is off, her collider being off on the way
//   flying     a sequence of hers runs (into the drawer: "CharacterDrawer"; or pushed out)
//   in drawer  parented to her own slot, "CharacterDrawer", kinematic, over the drawer
//              (isInCD only when she was dropped there: a load stows her without it), at the slot
//              (1.4 below it when shown, 13 below when parked), the slot marked taken
//   seated     on a live, active chair (OnChair, ChairTransform), kinematic
//   in bed     asleep (dollIsSleeping) in a live bed (BedTransform), see bedPlace
//   standing   loose, kinematic, feet in a floor, in the band of FloorLayer (its
//              sorting layer, depth band), at the floor's height plus the lift
//   falling    loose, dynamic and simulated; below the lowest floor of the scene
//              (below set) she must be put back within a physics step or two
//   hidden     inactive (kept for another scene)
std::string dollPlace(const Doll_Controller& d, const DollScene& s, bool& below) {
    const SceneObject& o = d.object();
    if (!o.activeInHierarchy()) return {};
    const Rigidbody2D* body = d.myRigidbody2D.get();
    const bool kinematic = body && body->bodyType == BodyType::Kinematic;
    const std::string layer = sortingLayerOf(d);
    const Vec3 p = o.position();
    const bool fingered = std::find(s.fingered.begin(), s.fingered.end(), &o) != s.fingered.end();
    const SceneObject* keeper =
        PERSIST_DOLLS::instance ? &PERSIST_DOLLS::instance->object() : nullptr;
    const bool loose = !o.parent() || o.parent() == keeper;
    if (fingered != d.isSelected)
        return fingered ? "a finger holds her but she is not selected (" + layer + ")"
                        : "selected with no finger on her";
    if (d.isSelected) {
        if (layer != "Selected") return "held but drawn in \"" + layer + "\"";
        if (!kinematic) return "held but not kinematic";
        if (!loose) return "held but parented to \"" + o.parent()->path() + "\"";
        return {};
    }
    // Dropped on a bed over the drawer, the flight into the drawer takes over from the slide.
    if (d.isSlidingIntoBed() && layer != Doll_Controller::kDrawerLayer) {
        const SceneObject* bed = d.BedTransform.get();
        if (layer != "HiddenDoll") return "sliding into bed but drawn in \"" + layer + "\"";
        if (!kinematic) return "sliding into bed but not kinematic";
        if (!bed || !bed->activeInHierarchy()) return "sliding into bed but her bed is gone";
        return {};
    }
    if (std::find(s.flying.begin(), s.flying.end(), &d) != s.flying.end()) {
        bool pushedOut = d.isPushingTrolley || d.unpurchasedPropInLeftPaw ||
                         d.unpurchasedPropInRightPaw || d.isShopDoll;
        if (!pushedOut && layer != "CharacterDrawer")
            return "flying into the drawer but drawn in \"" + layer + "\"";
        return {};
    }
    const SceneObject* slot = d.myCharacterDrawerSlot.get();
    if (slot && o.parent() == slot) {
        if (layer != "CharacterDrawer") return "in her drawer slot but drawn in \"" + layer + "\"";
        if (!kinematic) return "in her drawer slot but not kinematic";
        if (!d.overCharacterDrawer) return "in her drawer slot but not over the drawer";
        Vec3 sp = slot->position();
        bool atSlot = std::fabs(p.x - sp.x) < 0.01f && (std::fabs(p.y - (sp.y - 1.4f)) < 0.01f ||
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
    if (!loose) return "parented to \"" + o.parent()->path() + "\"";
    if (d.dollIsSleeping) return bedPlace(d);
    if (kinematic && d.OnChair) {
        const SceneObject* chair = d.ChairTransform.get();
        if (chair && !chair->activeInHierarchy())
            return "seated on the inactive chair \"" + chair->path() + "\"";
        if (chair) return {};
        // No chair left: she must stand.
    }
    if (!body) return "has no rigid body";
    if (body->bodyType == BodyType::Dynamic) {
        if (!body->simulated) return "dynamic but not simulated: she hangs in mid-air";
        below = p.y < s.lowestFloor - 3;
        return {};
    }
    if (!kinematic) return "has a static body";
    const std::string band = Doll_Controller::sortingLayerForLevel(d.FloorLayer);
    const float lift = d.isPushingTrolley ? 2.6f : 0.9f;
    const bool atRest = std::fabs(p.y - (d.floorVector.y + lift)) < 0.01f;
    if (band.empty() || layer != band || !atRest)
        return "kinematic in mid-air with no finger on her (\"" + layer + "\", FloorLayer " +
               std::to_string(d.FloorLayer) + ", y " + num(p.y) + ", rest height " +
               num(d.floorVector.y + lift) + ")";
    if (!d.collidingWithFloor)
        return "standing on level " + std::to_string(d.FloorLayer) +
               " but her feet are in no floor";
    if (!inBand(d, p.z))
        return "standing in \"" + layer + "\" at depth " + num(p.z) + ", out of its band";
    return {};
}

// A doll placed by a scene finds her floor at the first physics step after she is made, and a
// doll placed by the keeper after a load at the first step after the load; until then she is
// where she was put, so her place is checked from the step after.
struct DollCheck {
    std::map<uint64_t, double> firstSeen;  // doll object id -> game time first seen
    std::map<uint64_t, double> belowSince; // doll object id -> game time she fell below
    uint64_t loads = 0;                    // scene loads seen so far

    void operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out);
};

void DollCheck::operator()(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    if (f.world.activeSceneIndex() == 0) return; // the map leaves dolls untouched
    if (f.world.sceneLoadCount() != loads) {
        loads = f.world.sceneLoadCount();
        firstSeen.clear();
        belowSince.clear();
    }
    DollScene scene = gatherDollScene(f);
    std::map<std::pair<const void*, int>, std::string> taken; // (slot, tab) -> doll
    const double now = f.world.timeExact();
    const double grace = 2.0 * f.world.physics().fixedStep;
    for (Doll_Controller* d : f.all<Doll_Controller>()) {
        SceneObject* o = &d->object();
        const double seen = firstSeen.emplace(o->id(), now).first->second;
        if (now - seen < grace) continue;
        bool below = false;
        if (std::string e = dollPlace(*d, scene, below); !e.empty())
            out.push_back({"doll", "\"" + o->path() + "\" " + e});
        if (!below) {
            belowSince.erase(o->id());
        } else if (now - belowSince.emplace(o->id(), now).first->second > grace) {
            out.push_back({"doll", "\"" + o->path() + "\" fell below the lowest floor (y " +
                                       num(o->position().y) + ", floor bottom " +
                                       num(scene.lowestFloor) + ")"});
        }
        if (d->myOrderInLayer < 0 || d->myOrderInLayer > FSM::dollCount)
            out.push_back({"doll", "\"" + o->path() + "\" has draw order " +
                                       std::to_string(d->myOrderInLayer) + " beyond 0.." +
                                       std::to_string(FSM::dollCount)});
        const SceneObject* slot = d->myCharacterDrawerSlot.get();
        const UI_CharacterDrawer_Tab* tab = d->myCDTab_Component.get();
        if (!slot || !tab || o->parent() != slot || d->isSelected) continue;
        auto [it, fresh] = taken.emplace(std::make_pair(slot, tab->tabNumber), o->path());
        if (!fresh)
            out.push_back({"drawer", "\"" + o->path() + "\" and \"" + it->second +
                                         "\" share slot \"" + slot->path() + "\" on tab " +
                                         std::to_string(tab->tabNumber)});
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

// An item shown in scene 1 or 2 belongs there: the keeper hides the others at each load.
std::string propScene(const Prop_Controller& p, const PropScene& s, int active) {
    const SceneObject& o = p.object();
    if (!o.activeInHierarchy() || o.parent() != s.keeperObject || p.isChildedToDoll || p.isSelected)
        return {};
    const Vec3 scale = o.localScale();
    if (scale.x == 0 && scale.y == 0) return {};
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

// Whether a state that holds now has held for longer than grace (since[id]: when it began).
bool lasts(std::map<uint64_t, double>& since, uint64_t id, bool now, double time, double grace) {
    if (!now) {
        since.erase(id);
        return false;
    }
    return time - since.emplace(id, time).first->second > grace;
}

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

Invariants::Invariants(Rules rules) {
    add("finite", checkFinite);
    add("links", checkLinks);
    add("sequences", checkSequences);
    if (rules == Rules::Runtime) return;
    add("counters", counterCheck());
    add("doll", DollCheck{});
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
        frame_ = std::make_unique<Frame>(Frame{world, std::move(objects), {}, {}});
        Frame& f = *frame_;
        f.live.reserve(f.objects.size() + components);
        for (SceneObject* o : f.objects) {
            f.live.push_back(o);
            for (const auto& c : o->components()) {
                f.live.push_back(c.get());
                f.byType[c->typeName()].push_back(c.get());
            }
        }
        std::sort(f.live.begin(), f.live.end());
        key_ = key;
    }
    std::vector<Broken> out;
    for (auto& [name, c] : checks_)
        c(*frame_, out);
    return out;
}

} // namespace paw
