// A small house for item tests: a registry, a counter holder and a prop keeper, with
// helpers that build items, dolls' heads and surfaces in code like the shipped templates,
// and that lift, move and let go of an item as the touch controller would.
#pragma once

#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Face.h"
#include "dolls/Doll_Head.h"
#include "dolls/Doll_Mouth.h"
#include "fixtures/ENV_FloorCollider.h"
#include "props/Prop_Controller.h"
#include "props/Prop_Foot.h"
#include "tools/Session.h"
#include "world/FSM.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_PROPS.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace paw::test {

inline std::vector<std::string> itemSortingLayers() {
    std::vector<std::string> names{"Default", "HiddenShelves03", "HiddenShelves02", "Shelves00",
                                   "Shelves"};
    for (int i = 1; i <= 36; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "Floor%02d", i);
        names.push_back(buf);
    }
    names.insert(names.end(), {"Characters", "CharacterDrawer", "Props", "Selected"});
    return names;
}

// Scenes 0..4, all empty, so a case can load a scene by index.
class EmptyItemScenes : public SceneSource {
  public:
    int sceneCount() const override { return 5; }
    std::string sceneName(int index) const override { return "scene " + std::to_string(index); }
    int sceneIndex(const std::string&) const override { return -1; }
    std::optional<std::string> buildScene(World& w, int index) override {
        if (builder) builder(w, index);
        return std::nullopt;
    }
    // Puts a case's scene objects in a scene as it loads.
    std::function<void(World&, int)> builder;
    SceneObject* instantiateTemplate(World& w, const std::string& name) override {
        return maker ? maker(w, name) : nullptr;
    }
    std::string houseName() const override { return "empty"; }
    // Builds (without activating) a copy of a template, for cases that make copies.
    std::function<SceneObject*(World&, const std::string&)> maker;
};

struct DollParts {
    SceneObject* root = nullptr;
    Doll_Controller* doll = nullptr;
    Doll_Head* head = nullptr;
    Doll_Face* face = nullptr;
    Doll_Mouth* mouth = nullptr;
};

struct ItemHouse {
    static constexpr float kFrame = 1.0f / 60.0f;
    EmptyItemScenes scenes;
    World world;
    PERSISTENCE* registry = nullptr;
    PERSIST_PROPS* keeper = nullptr;

    ItemHouse() {
        registerAllTypes();
        world.setResolution({1024, 768});
        world.sortingLayers().setLayers(itemSortingLayers());
        world.setSceneSource(&scenes);
        world.loadSceneNow(1);
        SceneObject& r = world.createObject("PERSISTENCE");
        registry = &r.add<PERSISTENCE>();
        world.activate(r);
        SceneObject& fsm = world.createObject("FSM");
        fsm.add<FSM>();
        world.activate(fsm);
        SceneObject& k = world.createObject("PERSIST_PROPS");
        keeper = &k.add<PERSIST_PROPS>();
        registry->PropsParent.reset(&k);
        world.activate(k);
        FSM::propCount = 0;
    }

    // An item `size` across with a foot at its bottom edge, kinematic where it is put,
    // under the keeper. `before` adds the kind's behaviours before it wakes.
    SceneObject& item(std::string name, std::string tag, Vec2 at,
                      const std::function<void(SceneObject&)>& before = {},
                      Vec2 size = {0.6f, 0.6f}) {
        SceneObject& root = build(std::move(name), std::move(tag), at, before, size);
        world.activate(root);
        keeper->keepProp(root);
        frames(1); // its first frame: it finds the keeper
        return root;
    }

    // The same item, built but not yet alive (what a template copy is before it wakes).
    SceneObject& build(std::string name, std::string tag, Vec2 at,
                       const std::function<void(SceneObject&)>& before = {},
                       Vec2 size = {0.6f, 0.6f}) {
        SceneObject& root = world.createObject(std::move(name));
        root.setLayer(17);
        root.setTag(std::move(tag));
        root.setPosition({at.x, at.y, 0});
        auto& body = root.add<Rigidbody2D>();
        body.bodyType = BodyType::Kinematic;
        root.add<BoxCollider2D>().size = size;
        root.add<SortingGroup>().setSortingLayerName("Floor01");
        root.add<AudioSource>();
        auto& art = root.add<SpriteRenderer>();
        auto& prop = root.add<Prop_Controller>();
        prop.myRigidbody2D.reset(&body);
        prop.mySpriteRenderer.reset(&art);
        prop.floorOffset = size.y / 2;
        SceneObject& foot = world.createObject("Foot", &root);
        foot.setLocalPosition({0, -size.y / 2, 0});
        auto& fc = foot.add<BoxCollider2D>();
        fc.isTrigger = true;
        fc.size = {0.3f, 0.1f};
        foot.add<Prop_Foot>();
        if (before) before(root);
        return root;
    }

    // A surface at height y of the given level.
    SceneObject& floor(int level, Vec2 at, float width = 8) {
        SceneObject& o = world.createObject("Floor " + std::to_string(level));
        o.setLayer(10);
        o.setPosition({at.x, at.y, 0});
        auto& c = o.add<BoxCollider2D>();
        c.isTrigger = true;
        c.size = {width, 0.6f};
        c.offset = {0, -0.2f};
        o.add<ENV_FloorCollider>().floorColliderLevel = level;
        world.activate(o);
        return o;
    }

    SceneObject& trigger(std::string name, std::string tag, Vec2 at, Vec2 size,
                         SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(std::move(name), parent);
        o.setTag(std::move(tag));
        o.setPosition({at.x, at.y, 0});
        auto& c = o.add<BoxCollider2D>();
        c.isTrigger = true;
        c.size = size;
        world.activate(o);
        return o;
    }

    // A doll whose head (tagged "DollHead") sits 1 above the root, with its face
    // ("DollFace") and mouth (0.17 below the head) like the shipped head.
    DollParts doll(Vec2 at, Doll_Controller::species species = Doll_Controller::species::cat) {
        DollParts d;
        SceneObject& root = world.createObject("Doll");
        root.setLayer(12);
        root.setTag("Doll");
        root.setPosition({at.x, at.y, -11});
        root.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        root.add<SortingGroup>().setSortingLayerName("Floor01");
        d.doll = &root.add<Doll_Controller>();
        d.doll->thisDoll = species;
        SceneObject& head = world.createObject("Head", &root);
        head.setTag("DollHead");
        head.setLocalPosition({0, 1, 0});
        head.add<CircleCollider2D>().isTrigger = true;
        d.head = &head.add<Doll_Head>();
        d.head->mySpriteRenderer.reset(&head.add<SpriteRenderer>());
        d.head->headWithEars = "ears up";
        d.head->headForHat = "ears tucked";
        d.head->mySpriteRenderer->sprite = "ears up";
        SceneObject& face = world.createObject("Face", &head);
        face.setTag("DollFace");
        face.add<CircleCollider2D>().isTrigger = true;
        face.get<CircleCollider2D>()->radius = 0.3f;
        d.face = &face.add<Doll_Face>();
        SceneObject& mouth = world.createObject("Mouth", &head);
        mouth.setLocalPosition({0, -0.17f, 0});
        auto& mc = mouth.add<CircleCollider2D>();
        mc.isTrigger = true;
        mc.radius = 0.15f;
        d.mouth = &mouth.add<Doll_Mouth>();
        d.mouth->myCollider.reset(&mc);
        d.doll->myHead.reset(d.head);
        world.activate(root);
        d.root = &root;
        return d;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.step(kFrame);
    }
    void seconds(float s) { frames(static_cast<int>(std::ceil(s / kFrame))); }

    static Prop_Controller& prop(SceneObject& o) { return *o.get<Prop_Controller>(); }
    void lift(SceneObject& o) { prop(o).OnTouchBegan(); }
    void moveTo(SceneObject& o, Vec2 at) {
        o.setPosition({at.x, at.y, -3});
        frames(3);
    }
    void letGo(SceneObject& o) { prop(o).OnTouchEnded(); }
    void drop(SceneObject& o, Vec2 at) {
        lift(o);
        moveTo(o, at);
        letGo(o);
    }
};

inline bool near(Vec3 a, Vec3 b, float eps = 1e-3f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

} // namespace paw::test
