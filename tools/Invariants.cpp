#include "tools/Invariants.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Foot.h"
#include "input/Camera_Controller.h"
#include "input/Input_Controller.h"
#include "props/Prop_Controller.h"
#include "ui/ECON_FreeStar_Manager.h"
#include "ui/ECON_StarObject.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "ui/UI_Reward_Meter.h"
#include "ui/UI_Star_Meter.h"
#include "world/FSM.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_DOLLS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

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

// The places a doll can be, from her fields. Returns "" when she is in exactly one of
// them, else what is wrong:
//   held       isSelected, a finger holds her, "Selected", kinematic, loose
// (loose: no parent, or the doll keeper's object, which keeps her across loads)
//   flying     a sequence of hers runs (into the drawer: "CharacterDrawer"; or pushed out)
//   in drawer  parented to her own slot, "CharacterDrawer", kinematic, over the drawer
//              (isInCD only when she was dropped there: a load stows her without it), at the slot
//              (1.4 below it when shown, 13 below when parked), the slot marked taken
//   seated     on a live chair (OnChair, ChairTransform), kinematic
//   in bed     asleep in a live bed (dollIsSleeping, BedTransform)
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
    if (kinematic && d.OnChair && d.ChairTransform) return {};
    if (d.dollIsSleeping && d.BedTransform) return {};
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

// The reward loop: the meters' counts stay in range, the badge is up exactly while rewards
// wait, and the free stars lit are the manager's own spots, each counted once and held.
void checkRewards(const Invariants::Frame& f, std::vector<Invariants::Broken>& out) {
    auto broken = [&](const std::string& d) { out.push_back({"rewards", d}); };
    for (const UI_Star_Meter* m : f.all<UI_Star_Meter>())
        if (m->meterCount < 0 || m->meterCount > m->meterSize)
            broken("star meter count " + std::to_string(m->meterCount) + " outside 0.." +
                   std::to_string(m->meterSize));
    for (const UI_Reward_Meter* m : f.all<UI_Reward_Meter>()) {
        if (m->rewardCounter < 0) broken("reward count " + std::to_string(m->rewardCounter));
        if (m->rewardMeterVisible != (m->rewardCounter > 0))
            broken("reward badge " + std::string(m->rewardMeterVisible ? "up" : "away") + " with " +
                   std::to_string(m->rewardCounter) + " rewards");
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
