// Content loading: templates and their overrides, references inside copies, house settings,
// and errors that stop a load with the file, the object path and the field, leaving
// nothing behind.
#include "core/Content.h"
#include "core/CoreTypes.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace paw;
namespace fs = std::filesystem;

namespace {

class RtContentProbe : public Behaviour {
    PAW_COMPONENT(RtContentProbe)
  public:
    static inline int awakes = 0;
    int count = 0;
    std::string label;
    float speed = 0;
    bool on = false;
    Ref<SceneObject> target;
    Ref<BoxCollider2D> collider;
    std::vector<Ref<SceneObject>> friends;
    Binding onPoke;
    int pokes = 0;
    void awake() override { ++awakes; }
    void Poke() { ++pokes; }
};
void RtContentProbe::reflect(Reflector<RtContentProbe>& r) {
    r.field("count", &RtContentProbe::count);
    r.field("label", &RtContentProbe::label);
    r.field("speed", &RtContentProbe::speed);
    r.field("on", &RtContentProbe::on);
    r.field("target", &RtContentProbe::target);
    r.field("collider", &RtContentProbe::collider);
    r.field("friends", &RtContentProbe::friends);
    r.field("onPoke", &RtContentProbe::onPoke);
    r.op("Poke", &RtContentProbe::Poke);
}

void registerTypes() {
    registerCoreTypes();
    TypeRegistry::global().add<RtContentProbe>();
}

const std::string kFixture = std::string(PAWHOUSE_TEST_FIXTURES) + "/runtime_content";

// The toy box fixture, opened and applied to a world.
struct ToyBox {
    ContentPack pack;
    World world;
    ToyBox() {
        registerTypes();
        auto err = ContentPack::open(kFixture, "", pack);
        if (err) ADD_FAILURE() << err->text();
        pack.applySettings(world);
        world.setSceneSource(&pack);
    }
};

RtContentProbe& probeOf(World& w, const char* path) {
    SceneObject* o = w.find(path);
    if (!o) throw std::runtime_error(std::string("no object ") + path);
    auto* p = o->get<RtContentProbe>();
    if (!p) throw std::runtime_error(std::string("no probe on ") + path);
    return *p;
}

// A content folder written for one test, removed afterwards.
class TempContent {
  public:
    TempContent() {
        std::string pattern = (fs::temp_directory_path() / "pawhouse-content-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        write("houses.json", R"({"houses": ["h"]})");
        house(R"({"name": "h", "scenes": [{"index": 1, "name": "Main", "file": "scenes/main.json"}],
                  "sortingLayers": ["Default", "Dolls"]})");
    }
    ~TempContent() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& relative, const std::string& text) {
        fs::path p = fs::path(dir_) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    void house(const std::string& text) { write("houses/h/house.json", text); }
    void scene(const std::string& text) { write("houses/h/scenes/main.json", text); }
    void templ(const std::string& name, const std::string& text) {
        write("houses/h/templates/" + name + ".json", text);
    }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
};

} // namespace

TEST(ContentTemplates, InstanceSettingsMergeIntoTheTemplate) {
    ToyBox box;
    ASSERT_EQ(box.world.loadSceneNow(1), std::nullopt);
    World& w = box.world;

    SceneObject* mimi = w.find("Mimi");
    ASSERT_NE(mimi, nullptr);
    EXPECT_EQ(mimi->localPosition(), (Vec3{1, 2, 0})) << "plain settings replace";
    EXPECT_EQ(mimi->layer(), 12) << "what the instance leaves alone comes from the template";
    EXPECT_EQ(mimi->tag(), "Doll");
    EXPECT_EQ(mimi->getAll<RtContentProbe>().size(), 1u)
        << "a component of a listed type merges, field by field";
    RtContentProbe& probe = probeOf(w, "Mimi");
    EXPECT_EQ(probe.label, "Mimi");
    EXPECT_EQ(probe.count, 1);
    EXPECT_EQ(probe.target.get(), w.find("Mimi/Tail"))
        << "a template's reference points into its copy";
    EXPECT_EQ(mimi->get<SpriteRenderer>()->sprite, "cat");

    // Children merge by name; new names are added.
    std::vector<std::string> children;
    for (SceneObject* c : mimi->children())
        children.push_back(c->name());
    EXPECT_EQ(children, (std::vector<std::string>{"Head", "Tail", "Bow"}));
    SceneObject* head = w.find("Mimi/Head");
    EXPECT_EQ(head->layer(), 15);
    EXPECT_EQ(head->get<SpriteRenderer>()->sprite, "cat_head")
        << "the merged child keeps its template components";
    EXPECT_EQ(head->localPosition(), (Vec3{0, 1, 0}));
    EXPECT_EQ(probeOf(w, "Mimi/Bow").label, "bow");
}

TEST(ContentTemplates, ATemplateCanBuildOnATemplate) {
    ToyBox box;
    ASSERT_EQ(box.world.loadSceneNow(1), std::nullopt);
    World& w = box.world;
    SceneObject* kit = w.find("Kit");
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->localScale(), (Vec3{0.5f, 0.5f, 1}));
    EXPECT_EQ(kit->layer(), 12);
    RtContentProbe& probe = probeOf(w, "Kit");
    EXPECT_EQ(probe.count, 2);
    EXPECT_EQ(probe.label, "template");
    EXPECT_EQ(probe.target.get(), w.find("Kit/Tail"));
    SpriteRenderer* head = w.find("Kit/Head")->get<SpriteRenderer>();
    EXPECT_EQ(head->sprite, "kitten_head");
    EXPECT_EQ(head->sortingOrder, 2);
    EXPECT_EQ(head->sortingLayerName(), "Dolls");
}

TEST(ContentTemplates, EachCopyMadeDuringPlayHasItsOwnReferences) {
    ToyBox box;
    ASSERT_EQ(box.world.loadSceneNow(0), std::nullopt);
    int awakesBefore = RtContentProbe::awakes;
    SceneObject* a = box.world.instantiate("bed");
    SceneObject* b = box.world.instantiate("bed");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(RtContentProbe::awakes, awakesBefore + 2) << "copies join the lifecycle at once";

    for (SceneObject* copy : {a, b}) {
        auto* probe = copy->get<RtContentProbe>();
        SceneObject* pillow = copy->find("Pillow");
        EXPECT_EQ(probe->target.get(), pillow);
        EXPECT_EQ(probe->collider.get(), pillow->get<BoxCollider2D>());
        ASSERT_EQ(probe->friends.size(), 2u);
        EXPECT_EQ(probe->friends[0].get(), pillow);
        EXPECT_EQ(probe->friends[1].get(), copy);
    }
    EXPECT_NE(a->get<RtContentProbe>()->target.get(), b->get<RtContentProbe>()->target.get());

    EXPECT_EQ(box.world.instantiate("ghost"), nullptr);
    EXPECT_TRUE(box.world.log().contains("template \"ghost\""));
}

TEST(ContentHouse, SettingsBuildListAndReferencesAcrossTheScene) {
    ToyBox box;
    World& w = box.world;
    EXPECT_EQ(box.pack.startScene(), "Start");
    EXPECT_EQ(box.pack.sceneIndexes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(w.sortingLayers().names(), (std::vector<std::string>{"Default", "Floor", "Dolls"}));
    EXPECT_FALSE(w.physics().layersInteract(12, 10));
    EXPECT_TRUE(w.physics().layersInteract(12, 17));
    EXPECT_FLOAT_EQ(w.physics().gravity, -20);
    EXPECT_FLOAT_EQ(w.physics().fixedStep, 0.01f);

    ASSERT_EQ(w.loadSceneNow(1), std::nullopt);
    RtContentProbe& room = probeOf(w, "Room");
    EXPECT_EQ(room.target.get(), w.find("Mimi/Tail"));
    ASSERT_EQ(room.friends.size(), 2u);
    EXPECT_EQ(room.friends[0].get(), w.find("Kit"));
    EXPECT_EQ(room.friends[1].get(), w.find("Room"));

    w.loadScene("Garden");
    EXPECT_EQ(w.activeSceneIndex(), 2);
    EXPECT_EQ(w.find("Mimi"), nullptr);
    EXPECT_EQ(w.find("Swing")->layer(), 17);
}

namespace {

// A valid object that every failing scene starts with, so a failure must undo work done.
const char* kGoodObject = R"({"name": "Good", "layer": 12,
    "components": [{"type": "BoxCollider2D"}, {"type": "RtContentProbe", "count": 1}],
    "children": [{"name": "Inner", "components": [{"type": "RtContentProbe"}]}]})";

struct ErrorCase {
    const char* name;
    std::string object; // the failing object, after the good one (or the whole file when raw)
    std::string objectPath, field, message;
    bool raw = false;
    std::map<std::string, std::string> templates = {};
    std::string file = ""; // the scene file when empty
};

} // namespace

TEST(ContentErrors, StopTheLoadNamingFileObjectAndFieldAndLeaveNothing) {
    const std::string scene = "houses/h/scenes/main.json";
    const ErrorCase cases[] = {
        {"bad JSON, with its line", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}", "", "",
         "line 3", true},
        {"an unknown behaviour",
         R"({"name": "A", "children": [{"name": "B", "components": [{"type": "NoSuchThing"}]}]})",
         "A/B", "NoSuchThing", "unknown behaviour or component \"NoSuchThing\""},
        {"an unknown field",
         R"({"name": "A", "components": [{"type": "RtContentProbe", "nope": 1}]})", "A",
         "RtContentProbe.nope", "unknown field"},
        {"a string for a whole number",
         R"({"name": "A", "components": [{"type": "RtContentProbe", "count": "three"}]})", "A",
         "RtContentProbe.count", "expected a whole number"},
        {"a fraction for a whole number",
         R"({"name": "A", "components": [{"type": "RtContentProbe", "count": 1.5}]})", "A",
         "RtContentProbe.count", "expected a whole number"},
        {"a number for a flag",
         R"({"name": "A", "components": [{"type": "RtContentProbe", "on": 1}]})", "A",
         "RtContentProbe.on", "expected true or false"},
        {"a short vector", R"({"name": "A", "position": [1]})", "A", "position", "expected [x, y]"},
        {"an unknown value name",
         R"({"name": "A", "components": [{"type": "Rigidbody2D", "bodyType": "floppy"}]})", "A",
         "Rigidbody2D.bodyType", "unknown value \"floppy\""},
        {"a reference that does not resolve",
         R"({"name": "A", "components": [{"type": "RtContentProbe", "target": "Nobody"}]})", "A",
         "RtContentProbe.target", "no object at \"Nobody\""},
        {"an absolute reference that does not resolve",
         R"({"name": "A", "components": [{"type": "RtContentProbe", "target": "/Good/Nobody"}]})",
         "A", "RtContentProbe.target", "no object at \"/Good/Nobody\""},
        {"a reference in a list",
         R"({"name": "A", "components": [{"type": "RtContentProbe", "friends": [".", "Gone"]}]})",
         "A", "RtContentProbe.friends", "no object at \"Gone\""},
        {"a component reference to an object without it",
         R"({"name": "A", "components": [{"type": "RtContentProbe", "collider": "."}]})", "A",
         "RtContentProbe.collider", "object has no BoxCollider2D"},
        {"a binding to an operation that does not exist",
         R"({"name": "A", "components": [{"type": "RtContentProbe",
             "onPoke": {"target": ".", "behaviour": "RtContentProbe", "operation": "Prod"}}]})",
         "A", "RtContentProbe.onPoke", "no operation \"Prod\""},
        {"a template that does not exist", R"({"name": "A", "template": "ghost"})", "A", "template",
         "no template \"ghost\""},
        {"an unknown sorting layer",
         R"({"name": "A", "components": [{"type": "SpriteRenderer", "sortingLayerName": "Ceiling"}]})",
         "A", "SpriteRenderer.sortingLayerName", "unknown sorting layer \"Ceiling\""},
        {"a layer above 31", R"({"name": "A", "layer": 32})", "A", "layer", "0..31"},
        {"a negative layer", R"({"name": "A", "layer": -1})", "A", "layer", "0..31"},
        {"a layer by name", R"({"name": "A", "layer": "dolls"})", "A", "layer", "0..31"},
        {"an unknown object setting", R"({"name": "A", "colour": "red"})", "A", "colour",
         "unknown object setting"},
        {"an object without a name", R"({"components": []})", "?", "name", "needs a name"},
        {"a bad field inside a template's child",
         R"({"name": "A", "template": "broken"})",
         "A/Part",
         "RtContentProbe.count",
         "expected a whole number",
         false,
         {{"broken", R"({"name": "broken", "children": [{"name": "Part",
                        "components": [{"type": "RtContentProbe", "count": true}]}]})"}}},
        {"a template that uses itself",
         R"({"name": "A", "template": "loop"})",
         "loop",
         "template",
         "too deep",
         false,
         {{"loop", R"({"name": "loop", "template": "loop"})"}},
         "houses/h/templates/loop.json"},
    };
    registerTypes();
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempContent content;
        content.scene(c.raw
                          ? c.object
                          : std::string(R"({"objects": [)") + kGoodObject + ", " + c.object + "]}");
        for (const auto& [name, text] : c.templates)
            content.templ(name, text);
        ContentPack pack;
        ASSERT_EQ(ContentPack::open(content.dir(), "", pack), std::nullopt);
        World w;
        pack.applySettings(w);
        w.setSceneSource(&pack);
        int awakes = RtContentProbe::awakes;

        auto error = pack.build(w, 1);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->file, c.file.empty() ? scene : c.file) << error->text();
        EXPECT_EQ(error->objectPath, c.objectPath) << error->text();
        EXPECT_EQ(error->field, c.field) << error->text();
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->text();
        EXPECT_EQ(w.objectCount(), 0u) << "nothing of the failed load is left";
        EXPECT_TRUE(w.physics().pick({0, 0}).empty()) << "nor any of its colliders";
        EXPECT_EQ(RtContentProbe::awakes, awakes) << "and no behaviour was created";

        // The world's own load gives the same message and leaves the scene index alone.
        auto text = w.loadSceneNow(1);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, error->text());
        EXPECT_EQ(w.activeSceneIndex(), -1);
        w.step(0.02f);
    }
}

TEST(ContentErrors, HouseSettingsAreCheckedWhenTheHouseOpens) {
    const std::string house = "houses/h/house.json";
    struct Case {
        const char* name;
        std::string text;
        std::string field, message;
    };
    const Case cases[] = {
        {"a scene index listed twice",
         R"({"scenes": [{"index": 1, "name": "A", "file": "a.json"}, {"index": 1, "name": "B", "file": "b.json"}]})",
         "scenes[1].index", "listed twice"},
        {"a start scene outside the build list", R"({"startScene": "Nowhere", "scenes": []})",
         "startScene", "not in the build list"},
        {"a layer pair outside 0..31", R"({"scenes": [], "layerMatrix": {"ignore": [[10, 40]]}})",
         "layerMatrix.ignore[0]", "0..31"},
        {"a sorting layer listed twice", R"({"scenes": [], "sortingLayers": ["Dolls", "Dolls"]})",
         "sortingLayers[1]", "listed twice"},
        {"a fixed step of zero", R"({"scenes": [], "physics": {"fixedStep": 0}})",
         "physics.fixedStep", "between"},
        {"an unknown setting", R"({"scenes": [], "colour": "blue"})", "colour", "unknown setting"},
        {"a scene file outside the house",
         R"({"scenes": [{"index": 1, "name": "A", "file": "../../elsewhere.json"}]})",
         "scenes[0].file", "inside the house folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempContent content;
        content.house(c.text);
        ContentPack pack;
        auto error = ContentPack::open(content.dir(), "h", pack);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->file, house);
        EXPECT_EQ(error->field, c.field) << error->text();
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->text();
    }
}
