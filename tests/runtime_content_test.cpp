// Content loading: templates and their overrides, references inside copies, house settings,
// and errors that stop a load with the file, the object path and the field, leaving
// nothing behind.
#include "core/Content.h"
#include "core/CoreTypes.h"
#include "core/World.h"
#include "tools/Runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace paw;
namespace fs = std::filesystem;

namespace {

// Loads small houses of JSON content through ContentPack into a World and compares the objects,
// the errors and the lists that come out. The content is either the fixture folder, which ToyBox
// opens, or a TempContent folder written for one test or one case. Where a scene is loaded, the
// types are registered first, the pack is opened, its settings are applied and it is made the
// world's scene source before the load. RtContentProbe is the component the content fills in; its
// awakes counter is shared by the tests of a run, so they compare it with an earlier reading.
class RtContentProbe : public Behaviour {
    PAW_COMPONENT(RtContentProbe)
  public:
    // Counts over the whole process and is never set back, so a test reads it before the step it
    // checks and compares afterwards.
    static inline int awakes = 0;
    // From here to onPoke the fields cover the kinds of value the loader has to read: whole
    // number, text, fraction, flag, reference to an object, reference to a component, list of
    // references and binding.
    int count = 0;
    std::string label;
    float speed = 0;
    bool on = false;
    Ref<SceneObject> target;
    // The content names an object here, but the reference ends at that object's BoxCollider2D. An
    // object without one stops the load, as the error case with "collider": "." shows.
    Ref<BoxCollider2D> collider;
    std::vector<Ref<SceneObject>> friends;
    Binding onPoke;
    int pokes = 0;
    void awake() override { ++awakes; }
    void Poke() { ++pokes; }
};
// The names given here are the keys the JSON uses inside the component, and the second half of the
// field an error names, as in RtContentProbe.count. Renaming one breaks the content and the
// expected errors together. A member left out, such as pokes, cannot be set from content.
void RtContentProbe::reflect(Reflector<RtContentProbe>& r) {
    r.field("count", &RtContentProbe::count);
    r.field("label", &RtContentProbe::label);
    r.field("speed", &RtContentProbe::speed);
    r.field("on", &RtContentProbe::on);
    r.field("target", &RtContentProbe::target);
    r.field("collider", &RtContentProbe::collider);
    r.field("friends", &RtContentProbe::friends);
    r.field("onPoke", &RtContentProbe::onPoke);
    // Makes the method reachable by name from a binding. The error table binds onPoke to "Prod",
    // which is not registered, and expects the load to stop.
    r.op("Poke", &RtContentProbe::Poke);
}

// Must run before content with these components is built, because a component's "type" is looked
// up by name and an unknown one stops the load. Several tests call it, so a run of the whole
// program registers the same types more than once.
void registerTypes() {
    registerCoreTypes();
    TypeRegistry::global().add<RtContentProbe>();
}

// The root comes from a macro defined outside the source, so the build has to supply it as a
// string.
const std::string kFixture = std::string(PAWHOUSE_TEST_FIXTURES) + "/runtime_content";

// The toy box fixture, opened and applied to a world.
struct ToyBox {
    // Declared before the world and so destroyed after it: the world is given this pack's address
    // as its scene source. For the same reason a ToyBox must not be copied or moved, or the new
    // world would still point at the old pack.
    ContentPack pack;
    World world;
    ToyBox() {
        registerTypes();
        auto err = ContentPack::open(kFixture, "", pack);
        // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
        // so a failed open is recorded here and the test runs on to its own checks.
        if (err) ADD_FAILURE() << err->text();
        pack.applySettings(world);
        world.setSceneSource(&pack);
    }
};

// Turns a path into the probe on that object, or throws with the path in the message. GoogleTest
// by default reports an exception as a failure of the running test, so callers use the reference
// without a null check. It is good only while the object lives, so not past the next scene load.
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
        // mkdtemp replaces the six X's in place, which is why it gets the string's own writable
        // buffer, and returns that same buffer. The path is copied into dir_ before pattern goes
        // out of scope.
        dir_ = mkdtemp(pattern.data());
        // The smallest house that opens: one house "h" whose build list names scene 1. The scene
        // file itself is not written here, so a test that loads the scene calls scene() first.
        write("houses.json", R"({"houses": ["h"]})");
        house(R"({"name": "h", "scenes": [{"index": 1, "name": "Main", "file": "scenes/main.json"}],
                  "sortingLayers": ["Default", "Dolls"]})");
    }
    ~TempContent() {
        // The overload with an error code does not throw on a file system error, which matters
        // because an exception leaving a destructor ends the program. One case has already removed
        // the folder by itself, and removing a missing path is no error.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Makes the folders on the way and replaces a file that is already there, so a later call
    // overrides what the constructor wrote. The stream is a temporary, closed at the end of its
    // statement, so the text is on disk when the method returns.
    void write(const std::string& relative, const std::string& text) {
        fs::path p = fs::path(dir_) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    void folder(const std::string& relative) {
        // A folder cannot be made where a file of that name stands, so the file goes first. If
        // nothing is there, remove just returns false. A folder that still has entries would make
        // it throw.
        fs::remove(fs::path(dir_) / relative);
        fs::create_directories(fs::path(dir_) / relative);
    }
    // The target is stored as written and followed from the link's own folder, and it need not
    // exist. So "round.json" pointing to "round.json" is a link to itself, and one pointing to
    // "nowhere.json" leads to nothing.
    void link(const std::string& relative, const std::string& to) {
        fs::create_directories((fs::path(dir_) / relative).parent_path());
        fs::create_symlink(to, fs::path(dir_) / relative);
    }
    void house(const std::string& text) { write("houses/h/house.json", text); }
    void scene(const std::string& text) { write("houses/h/scenes/main.json", text); }
    // The name may hold slashes: "props/cup" becomes houses/h/templates/props/cup.json, with the
    // folder made on the way.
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
    // A load that succeeds returns no error text. A failed one ends the test here, since the
    // checks below would only meet an empty world.
    ASSERT_EQ(box.world.loadSceneNow(1), std::nullopt);
    World& w = box.world;

    SceneObject* mimi = w.find("Mimi");
    ASSERT_NE(mimi, nullptr);
    EXPECT_EQ(mimi->localPosition(), (Vec3{1, 2, 0})) << "plain settings replace";
    EXPECT_EQ(mimi->layer(), 12) << "what the instance leaves alone comes from the template";
    EXPECT_EQ(mimi->tag(), "Doll");
    // Had the instance's probe been added instead of merged, there would be two, and probeOf would
    // give just one of them.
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
    // The order counts as well: the template's children keep their places and the child the
    // instance adds comes last.
    EXPECT_EQ(children, (std::vector<std::string>{"Head", "Tail", "Bow"}));
    SceneObject* head = w.find("Mimi/Head");
    EXPECT_EQ(head->layer(), 15);
    EXPECT_EQ(head->get<SpriteRenderer>()->sprite, "cat_head")
        << "the merged child keeps its template components";
    EXPECT_EQ(head->localPosition(), (Vec3{0, 1, 0}));
    EXPECT_EQ(probeOf(w, "Mimi/Bow").label, "bow");
}

// Kit stands two templates deep. The values checked come from different levels, so each has to
// survive both merges.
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
    // Kit and Mimi stand in the same scene and both have a Tail. A reference inherited through two
    // templates must still end at Kit's own Tail, not at the one under Mimi.
    EXPECT_EQ(probe.target.get(), w.find("Kit/Tail"));
    SpriteRenderer* head = w.find("Kit/Head")->get<SpriteRenderer>();
    EXPECT_EQ(head->sprite, "kitten_head");
    EXPECT_EQ(head->sortingOrder, 2);
    EXPECT_EQ(head->sortingLayerName(), "Dolls");
}

// A template's offers: a placement gives one short setting and the template writes it into
// the fields it names, on itself, on its children, or into a text.
TEST(ContentTemplates, AnOfferWritesItsTargetsAndTheObjectsOwnFieldsWin) {
    registerTypes();
    TempContent content;
    // Shows the three ways to write an offer: a list of targets, where "Ear/" leads to a child; a
    // text whose {} places take the value; and a single "Type.field". The probe's own label
    // "plain" stays when a placement gives no label.
    content.templ("toy", R"({"name": "toy",
        "offers": {"hue": ["SpriteRenderer.color", "Ear/SpriteRenderer.color"],
                   "label": {"to": "RtContentProbe.label", "text": "toy {} of {}"},
                   "n": "RtContentProbe.count"},
        "components": [{"type": "SpriteRenderer"}, {"type": "RtContentProbe", "label": "plain"}],
        "children": [{"name": "Ear", "components": [{"type": "SpriteRenderer"}]}]})");
    // Gives the inner template's offer n the value 7 and adds an offer of its own. A placement of
    // small_toy can therefore use size and, as B does with label, the offers of toy too.
    content.templ("small_toy", R"({"name": "small_toy", "template": "toy", "n": 7,
        "offers": {"size": "RtContentProbe.speed"}})");
    // The hue is given inside a template file, so it has to be written when shelf's child is
    // expanded, not when the scene places S.
    content.templ("shelf", R"({"name": "shelf",
        "children": [{"name": "Toy", "template": "toy", "hue": "#00ff00"}]})");
    // A's label 3 is a number, yet it fills both places of the text and gives "toy 3 of 3". B gets
    // count 7 from small_toy through n, but also sets count 9 in its own components, and 9 has to
    // remain.
    content.scene(R"({"objects": [
        {"name": "A", "template": "toy", "hue": "#ff0000", "label": 3},
        {"name": "B", "template": "small_toy", "label": "b", "size": 2.5,
         "components": [{"type": "RtContentProbe", "count": 9}]},
        {"name": "C", "template": "small_toy"},
        {"name": "S", "template": "shelf"},
        {"name": "Plain", "template": "toy"}]})");
    ContentPack pack;
    ASSERT_EQ(ContentPack::open(content.dir(), "", pack), std::nullopt);
    World w;
    pack.applySettings(w);
    w.setSceneSource(&pack);
    ASSERT_EQ(w.loadSceneNow(1), std::nullopt);

    // The content writes these as "#ff0000" and "#00ff00", with no alpha, which has to come out as
    // 1.
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    const struct {
        const char* path;
        std::optional<Color> color; // none: the template's own (white)
        const char* label;
        int count;
        float speed;
    } cases[] = {
        {"A", red, "toy 3 of 3", 0, 0},
        {"B", std::nullopt, "toy b of b", 9, 2.5f}, // the object's own count wins over the offer
        {"C", std::nullopt, "plain", 7, 0},         // a template built on a template gives one
        {"Plain", std::nullopt, "plain", 0, 0},
    };
    // The cases are checked in one world after a single load, so a value that leaked from one
    // placement into the shared template would show up in another, for example A's red in Plain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RtContentProbe& p = probeOf(w, c.path);
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.count, c.count);
        EXPECT_EQ(p.speed, c.speed);
        const Color want = c.color.value_or(Color{});
        EXPECT_EQ(w.find(c.path)->get<SpriteRenderer>()->color, want);
        // hue has two targets, so Ear must have the same colour as its parent, whether that is the
        // offered one or the default.
        EXPECT_EQ(w.find(std::string(c.path) + "/Ear")->get<SpriteRenderer>()->color, want);
    }
    EXPECT_EQ(w.find("S/Toy/Ear")->get<SpriteRenderer>()->color, green)
        << "a placement inside a template gives its offers too";
    // Made by template name after the load, with no placement to give settings, so the 7 can only
    // come from small_toy itself.
    SceneObject* copy = w.instantiate("small_toy");
    ASSERT_NE(copy, nullptr) << "a copy made in play takes the template as it stands";
    EXPECT_EQ(copy->get<RtContentProbe>()->count, 7);
}

TEST(ContentTemplates, EachCopyMadeDuringPlayHasItsOwnReferences) {
    ToyBox box;
    ASSERT_EQ(box.world.loadSceneNow(0), std::nullopt);
    // Read after the scene has loaded, so the probes the scene itself may hold do not count. Each
    // bed carries one probe, hence the + 2 below.
    int awakesBefore = RtContentProbe::awakes;
    SceneObject* a = box.world.instantiate("bed");
    SceneObject* b = box.world.instantiate("bed");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(RtContentProbe::awakes, awakesBefore + 2) << "copies join the lifecycle at once";

    // References in the template are written once but must be resolved anew for each copy. With
    // the references of a shared template, the second bed would point at the first one's pillow.
    for (SceneObject* copy : {a, b}) {
        auto* probe = copy->get<RtContentProbe>();
        SceneObject* pillow = copy->find("Pillow");
        EXPECT_EQ(probe->target.get(), pillow);
        // The component reference ends at the collider on the copy's own Pillow, not at the Pillow
        // object.
        EXPECT_EQ(probe->collider.get(), pillow->get<BoxCollider2D>());
        ASSERT_EQ(probe->friends.size(), 2u);
        EXPECT_EQ(probe->friends[0].get(), pillow);
        // The last friend is the copy's root itself, so a list may point to the object that holds
        // it as well as to its children.
        EXPECT_EQ(probe->friends[1].get(), copy);
    }
    EXPECT_NE(a->get<RtContentProbe>()->target.get(), b->get<RtContentProbe>()->target.get());

    // In play an unknown template is no exception and stops nothing: the caller gets null and the
    // log names the template. In a scene file the same mistake stops the load.
    EXPECT_EQ(box.world.instantiate("ghost"), nullptr);
    EXPECT_TRUE(box.world.log().contains("template \"ghost\""));
}

// The checks before loadSceneNow hold with no scene loaded, as the settings reach the pack in open
// and the world in applySettings.
TEST(ContentHouse, SettingsBuildListAndReferencesAcrossTheScene) {
    ToyBox box;
    World& w = box.world;
    EXPECT_EQ(box.pack.startScene(), "Start");
    EXPECT_EQ(box.pack.sceneIndexes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(w.sortingLayers().names(), (std::vector<std::string>{"Default", "Floor", "Dolls"}));
    // The pair 12 and 10 is switched off while 12 and 17 still interact, so the matrix takes out
    // single pairs and not the whole of layer 12.
    EXPECT_FALSE(w.physics().layersInteract(12, 10));
    EXPECT_TRUE(w.physics().layersInteract(12, 17));
    EXPECT_FLOAT_EQ(w.physics().gravity, -20);
    EXPECT_FLOAT_EQ(w.physics().fixedStep, 0.01f);

    ASSERT_EQ(w.loadSceneNow(1), std::nullopt);
    RtContentProbe& room = probeOf(w, "Room");
    // Room points into Mimi, and Tail comes from Mimi's template. The reference can therefore only
    // be resolved once the templates of the scene have been expanded.
    EXPECT_EQ(room.target.get(), w.find("Mimi/Tail"));
    ASSERT_EQ(room.friends.size(), 2u);
    EXPECT_EQ(room.friends[0].get(), w.find("Kit"));
    EXPECT_EQ(room.friends[1].get(), w.find("Room"));

    // Loads by name where the calls above use the index. The new scene is there at once, without a
    // step in between, and the objects of the one before are gone.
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

// The cases are written by position or by member name. C++ accepts named members only in the order
// they are declared, so moving a member here breaks the table that uses them.
struct ErrorCase {
    const char* name;
    std::string object; // the failing object, after the good one (or the whole file when raw)
    // The path and the field must match the error exactly, and one left empty means that the error
    // names none. The message only has to occur somewhere in the error's own.
    std::string objectPath, field, message;
    bool raw = false;
    // Maps a template's name to the text of its file, without the .json ending that templ() adds.
    std::map<std::string, std::string> templates = {};
    std::string file = "";                      // the scene file when empty
    std::vector<std::string> folders{};         // made folders (replacing the file of that name)
    std::map<std::string, std::string> links{}; // symbolic links: path -> where it points
};

// n objects, each the only child of the one before: {"name": "A", "children": [...]}.
std::string tower(int n, const std::string& top = R"({"name": "B"})") {
    // tower(2) gives A holding A holding B, one object more than n. Each level costs two levels of
    // JSON, a brace and a bracket. tower(64) in a scene makes 131, below the 256 allowed for the
    // text, so the object limit answers and can name a path. tower(100000) is stopped by the limit
    // on the text, with no object to name.
    std::string s;
    for (int i = 0; i < n; ++i)
        s += R"({"name": "A", "children": [)";
    s += top;
    // Closes what the first loop opened, one list and one object for each level, so the text is
    // valid JSON for any n and only its depth can be refused.
    for (int i = 0; i < n; ++i)
        s += "]}";
    return s;
}
// The path of the n-th object of a tower: "A/A/.../A".
std::string towerPath(int n) {
    // Starts with one A, so the loop runs n - 1 times: towerPath(3) is "A/A/A". For the object
    // limit the error names the deepest object still allowed, the 64th, and its field "children".
    std::string s = "A";
    for (int i = 1; i < n; ++i)
        s += "/A";
    return s;
}

} // namespace

TEST(ContentErrors, StopTheLoadNamingFileObjectAndFieldAndLeaveNothing) {
    const std::string scene = "houses/h/scenes/main.json";
    // The large whole numbers lie just past 32 bits: cut short, 4294967308 (2^32 + 12) would be
    // layer 12 and 4294967296 would be 0. 1e39 fits a double but not a float. Nesting counts
    // through templates: T stands under 40 objects and uses a tower(30), whose first object
    // becomes T itself, level 41; 23 more reach level 64, whose children are refused.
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
        // Values of the wrong type where the loader itself reads them.
        {.name = "a name that is a number",
         .object = R"({"name": 5})",
         .objectPath = "?",
         .field = "name",
         .message = "expected a name"},
        {.name = "a child's name that is a list",
         .object = R"({"name": "A", "children": [{"name": [1]}]})",
         .objectPath = "A/?",
         .field = "name",
         .message = "expected a name"},
        {.name = "the loader's own file key, set by content",
         .object = R"({"name": "A", "__file": 5})",
         .field = "__file",
         .message = "loader's own key"},
        {.name = "a template component that is not an object, merged by an instance",
         .object = R"({"name": "A", "template": "t", "components": [{"type": "RtContentProbe"}]})",
         .objectPath = "t",
         .field = "components",
         .message = "needs a \"type\"",
         .templates = {{"t", R"({"name": "t", "components": [5]})"}},
         .file = "houses/h/templates/t.json"},
        {.name = "a template component whose type is a number, merged by an instance",
         .object = R"({"name": "A", "template": "t", "components": [{"type": "RtContentProbe"}]})",
         .objectPath = "t",
         .field = "components",
         .message = "needs a \"type\"",
         .templates = {{"t", R"({"name": "t", "components": [{"type": 7}]})"}},
         .file = "houses/h/templates/t.json"},
        // Numbers beyond the range of their type.
        {.name = "a number beyond any type",
         .object = R"({"objects": [{"name": "A", "position": [1e400, 0]}]})",
         .message = "number overflow",
         .raw = true},
        {.name = "a float field that would be infinite",
         .object = R"({"name": "A", "components": [{"type": "RtContentProbe", "speed": 1e300}]})",
         .objectPath = "A",
         .field = "RtContentProbe.speed",
         .message = "out of range"},
        {.name = "a position that would be infinite",
         .object = R"({"name": "A", "position": [0, -1e300]})",
         .objectPath = "A",
         .field = "position",
         .message = "out of range"},
        {.name = "a rotation that would be infinite",
         .object = R"({"name": "A", "rotation": 1e39})",
         .objectPath = "A",
         .field = "rotation",
         .message = "out of range"},
        // Finite numbers, but far past any house: the runtime would take them for runaways.
        {.name = "a position far outside any house",
         .object = R"({"name": "A", "position": [9.6, 400000000]})",
         .objectPath = "A",
         .field = "position",
         .message = "lies outside +-100000"},
        {.name = "a rotation of a hundred thousand turns",
         .object = R"({"name": "A", "rotation": 3.6e7})",
         .objectPath = "A",
         .field = "rotation",
         .message = "lies outside +-100000"},
        {.name = "a scale far past any sprite",
         .object = R"({"name": "A", "scale": [1, 1, -2e5]})",
         .objectPath = "A",
         .field = "scale",
         .message = "lies outside +-100000"},
        {.name = "an anchor's offset that puts the screen's edge past any house",
         .object = R"({"name": "A", "components": [{"type": "ViewportAnchor", "viewport": [1, 0.5],
                       "offset": [-0.5, 2147483648]}]})",
         .objectPath = "A",
         .field = "ViewportAnchor.offset",
         .message = "lies outside +-100000"},
        {.name = "a body's speed that crosses a house a thousand times a second",
         .object = R"({"name": "A", "components": [{"type": "Rigidbody2D",
                       "velocity": [3e6, 0]}]})",
         .objectPath = "A",
         .field = "Rigidbody2D.velocity",
         .message = "lies outside +-100000"},
        {.name = "a clip that scales its object far past any sprite",
         .object = R"({"name": "A", "components": [{"type": "Animator", "clips": [{"name": "pulse",
                       "curves": [{"property": "scale", "keys": [{"time": 0, "value": [1, 1]},
                       {"time": 1, "value": [1, 1, 2147483648]}]}]}]}]})",
         .objectPath = "A",
         .field = "Animator.clips",
         .message = "[1]: value: a scale lies outside +-100000"},
        {.name = "a camera that sees nothing",
         .object = R"({"name": "A", "components": [{"type": "Camera", "orthographicSize": 0}]})",
         .objectPath = "A",
         .field = "Camera.orthographicSize",
         .message = "must lie above 0"},
        {.name = "a camera that looks down on itself",
         .object = R"({"name": "A", "components": [{"type": "Camera", "orthographicSize": -7}]})",
         .objectPath = "A",
         .field = "Camera.orthographicSize",
         .message = "must lie above 0"},
        {.name = "a whole number beyond an int",
         .object =
             R"({"name": "A", "components": [{"type": "RtContentProbe", "count": 4294967297}]})",
         .objectPath = "A",
         .field = "RtContentProbe.count",
         .message = "out of range"},
        {.name = "a layer that would wrap round to 12",
         .object = R"({"name": "A", "layer": 4294967308})",
         .objectPath = "A",
         .field = "layer",
         .message = "0..31"},
        {.name = "an enumeration number that would wrap round to 0",
         .object =
             R"({"name": "A", "components": [{"type": "Rigidbody2D", "bodyType": 4294967296}]})",
         .objectPath = "A",
         .field = "Rigidbody2D.bodyType",
         .message = "out of range"},
        // Files that are not files.
        {.name = "a scene file that is a folder",
         .object = "",
         .message = "is a folder",
         .raw = true,
         .folders = {"houses/h/scenes/main.json"}},
        {.name = "a template file that is a folder",
         .object = R"({"name": "A", "template": "shelf"})",
         .message = "is a folder",
         .file = "houses/h/templates/shelf.json",
         .folders = {"houses/h/templates/shelf.json"}},
        {.name = "a template name too long for the file system",
         .object = R"({"name": "A", "template": ")" + std::string(300, 'x') + R"("})",
         .objectPath = "A",
         .field = "template",
         .message = "File name too long",
         .folders = {"houses/h/templates"}},
        {.name = "a template that is a link going round in a loop",
         .object = R"({"name": "A", "template": "round"})",
         .objectPath = "A",
         .field = "template",
         .message = "symbolic links",
         .links = {{"houses/h/templates/round.json", "round.json"}}},
        // Nesting: checked, never a stack overflow.
        {.name = "100,000 nested levels",
         .object = R"({"objects": [)" + tower(100000) + "]}",
         .message = "nests deeper than 256 levels",
         .raw = true},
        {.name = "one object more than the nesting limit",
         .object = tower(64),
         .objectPath = towerPath(64),
         .field = "children",
         .message = "nest more than 64 deep"},
        {.name = "a template that takes its instance beyond the nesting limit",
         .object = tower(40, R"({"name": "T", "template": "t"})"),
         .objectPath = towerPath(40) + "/T/" + towerPath(23),
         .field = "children",
         .message = "nest more than 64 deep",
         .templates = {{"t", tower(30)}}},
        {.name = "100,000 nested levels inside a template file",
         .object = R"({"name": "T", "template": "deep"})",
         .message = "nests deeper than 256 levels",
         .templates = {{"deep", tower(100000)}},
         .file = "houses/h/templates/deep.json"},
        {.name = "offers that are not an object",
         .object = R"({"name": "T", "template": "toy"})",
         .objectPath = "toy",
         .field = "offers",
         .message = "expected an object of offered settings",
         .templates = {{"toy", R"({"name": "toy", "offers": ["hue"]})"}},
         .file = "houses/h/templates/toy.json"},
        {.name = "an offer to a child the template lacks",
         .object = R"({"name": "T", "template": "toy"})",
         .objectPath = "toy",
         .field = "offers.hue",
         .message = "no child \"Ear\"",
         .templates = {{"toy",
                        R"({"name": "toy", "offers": {"hue": ["Ear/SpriteRenderer.color"]}})"}},
         .file = "houses/h/templates/toy.json"},
        {.name = "an offer to a component the template lacks",
         .object = R"({"name": "T", "template": "toy"})",
         .objectPath = "toy",
         .field = "offers.hue",
         .message = "no component SpriteRenderer",
         .templates = {{"toy", R"({"name": "toy", "offers": {"hue": "SpriteRenderer.color"}})"}},
         .file = "houses/h/templates/toy.json"},
        {.name = "an offer without a field",
         .object = R"({"name": "T", "template": "toy"})",
         .objectPath = "toy",
         .field = "offers.hue",
         .message = "expected \"Type.field\"",
         .templates = {{"toy", R"({"name": "toy", "offers": {"hue": "SpriteRenderer"},
                                   "components": [{"type": "SpriteRenderer"}]})"}},
         .file = "houses/h/templates/toy.json"},
        {.name = "an offered text without its place for the value",
         .object = R"({"name": "T", "template": "toy"})",
         .objectPath = "toy",
         .field = "offers.label",
         .message = "expected a target",
         .templates = {{"toy", R"({"name": "toy",
             "offers": {"label": {"to": "RtContentProbe.label", "text": "no place"}},
             "components": [{"type": "RtContentProbe"}]})"}},
         .file = "houses/h/templates/toy.json"},
        {.name = "an object setting offered",
         .object = R"({"name": "T", "template": "toy"})",
         .objectPath = "toy",
         .field = "offers.position",
         .message = "an object setting cannot be offered",
         .templates = {{"toy", R"({"name": "toy", "offers": {"position": "Transform.x"}})"}},
         .file = "houses/h/templates/toy.json"},
        {.name = "offers written in a scene",
         .object = R"({"name": "T", "offers": {"hue": "SpriteRenderer.color"}})",
         .objectPath = "T",
         .field = "offers",
         .message = "only a template file's object offers settings"},
        {.name = "a setting the template does not offer",
         .object = R"({"name": "T", "template": "toy", "hoo": "#ff0000"})",
         .objectPath = "T",
         .field = "hoo",
         .message = "unknown object setting",
         .templates = {{"toy", R"({"name": "toy", "offers": {"hue": "SpriteRenderer.color"},
                                   "components": [{"type": "SpriteRenderer"}]})"}}},
        {.name = "an offered text given a list",
         .object = R"({"name": "T", "template": "toy", "label": [1]})",
         .objectPath = "T",
         .field = "label",
         .message = "expected a text or a number",
         .templates = {{"toy", R"({"name": "toy",
             "offers": {"label": {"to": "RtContentProbe.label", "text": "toy {}"}},
             "components": [{"type": "RtContentProbe"}]})"}}},
        {.name = "an offered value of the wrong kind for its field",
         .object = R"({"name": "T", "template": "toy", "n": "three"})",
         .objectPath = "T",
         .field = "RtContentProbe.count",
         .message = "expected a whole number",
         .templates = {{"toy", R"({"name": "toy", "offers": {"n": "RtContentProbe.count"},
                                   "components": [{"type": "RtContentProbe"}]})"}}},
        {.name = "a template file that nests one object more than the limit",
         .object = R"({"name": "T", "template": "deep"})",
         .objectPath = towerPath(64),
         .field = "children",
         .message = "nest more than 64 deep",
         .templates = {{"deep", tower(64)}},
         .file = "houses/h/templates/deep.json"},
    };
    registerTypes();
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, removed at the end of the loop's round, so files, folders
        // and links of one case cannot reach the next.
        TempContent content;
        // The good object goes first, so the loader has a valid object in hand when it meets the
        // bad one. Raw cases replace the whole file, because their fault lies in the text or in
        // the file itself.
        content.scene(c.raw
                          ? c.object
                          : std::string(R"({"objects": [)") + kGoodObject + ", " + c.object + "]}");
        for (const auto& [name, text] : c.templates)
            content.templ(name, text);
        // After the scene and the templates are written, because folder() removes a file of the
        // same name. The case of the scene file that is a folder depends on this: scene() has just
        // written main.json there.
        for (const std::string& f : c.folders)
            content.folder(f);
        for (const auto& [path, to] : c.links)
            content.link(path, to);
        ContentPack pack;
        // Opening must succeed even for a scene with bad JSON: scene and template files are not
        // checked until a scene is built, so the errors below all belong to build.
        ASSERT_EQ(ContentPack::open(content.dir(), "", pack), std::nullopt);
        World w;
        pack.applySettings(w);
        w.setSceneSource(&pack);
        int awakes = RtContentProbe::awakes;

        // Called on the pack itself to get the error in its parts. The world's load further down
        // gives only the finished text.
        auto error = pack.build(w, 1);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->file, c.file.empty() ? scene : c.file) << error->text();
        EXPECT_EQ(error->objectPath, c.objectPath) << error->text();
        EXPECT_EQ(error->field, c.field) << error->text();
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->text();
        // For the cases that start with the good object, a count above zero would mean that it, or
        // its child Inner, was created and then left behind.
        EXPECT_EQ(w.objectCount(), 0u) << "nothing of the failed load is left";
        // The good object has a BoxCollider2D and sets no position, so the origin is the place to
        // look for a collider that outlived its object.
        EXPECT_TRUE(w.physics().pick({0, 0}).empty()) << "nor any of its colliders";
        EXPECT_EQ(RtContentProbe::awakes, awakes) << "and no behaviour was created";

        // The world's own load gives the same message and leaves the scene index alone.
        auto text = w.loadSceneNow(1);
        // The second attempt runs on the same pack and world, so a failure must repeat itself:
        // anything the first one left half read would change the text.
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, error->text());
        // No scene was loaded before, so the index is still the -1 that stands for none.
        EXPECT_EQ(w.activeSceneIndex(), -1);
        // Nothing is compared after this. The step only has to run through in a world whose load
        // has failed twice.
        w.step(0.02f);
    }
}

// These errors come from open, before there is a world and before a scene file is read. The scene
// files a.json and b.json that the cases name are never written.
TEST(ContentErrors, HouseSettingsAreCheckedWhenTheHouseOpens) {
    const std::string house = "houses/h/house.json";
    struct Case {
        const char* name;
        std::string text;
        std::string field, message;
    };
    // Two numbers would pass if cut to 32 bits: 4294967297 would be index 1, and 4294967308 would
    // be layer 12, making an ordinary pair with 10. The gravity of -1e300 does not fit a float.
    // The one near -3.2e20 does, so it needs the check against -1000 to 1000, which 1001 tests
    // just past its upper end.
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
        {"a scene index beyond an int, which would wrap round to 1",
         R"({"scenes": [{"index": 4294967297, "name": "A", "file": "a.json"}]})", "scenes[0].index",
         "outside 0..999999"},
        {"a negative scene index, which means no scene",
         R"({"scenes": [{"index": -1, "name": "A", "file": "a.json"}]})", "scenes[0].index",
         "outside 0..999999"},
        {"a scene index that no --scene can name",
         R"({"scenes": [{"index": 1000000, "name": "A", "file": "a.json"}]})", "scenes[0].index",
         "outside 0..999999"},
        {"a layer pair that would wrap round into 0..31",
         R"({"scenes": [], "layerMatrix": {"ignore": [[10, 4294967308]]}})",
         "layerMatrix.ignore[0]", "0..31"},
        {"a gravity that would be infinite", R"({"scenes": [], "physics": {"gravity": -1e300}})",
         "physics.gravity", "out of range"},
        {"a finite gravity far too steep to play, which flings the dolls to infinity",
         R"({"scenes": [], "physics": {"gravity": -322222222222222222220}})", "physics.gravity",
         "between -1000 and 1000"},
        {"an upward gravity as steep", R"({"scenes": [], "physics": {"gravity": 1001}})",
         "physics.gravity", "between -1000 and 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempContent content;
        // Replaces the valid house.json of the constructor. houses.json still lists "h", so the
        // fault is in this one file.
        content.house(c.text);
        ContentPack pack;
        auto error = ContentPack::open(content.dir(), "h", pack);
        ASSERT_TRUE(error.has_value());
        // The error names the path relative to the content folder, with forward slashes, not the
        // temporary folder's full path.
        EXPECT_EQ(error->file, house);
        EXPECT_EQ(error->field, c.field) << error->text();
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->text();
    }
}

TEST(ContentErrors, AContentFolderThatIsMissingOrNotAFolderIsNamed) {
    TempContent content;
    // The second path is the houses.json that TempContent always writes: it exists, but as a file,
    // so it must not be reported as missing.
    const std::string missing = content.dir() + "/nowhere", file = content.dir() + "/houses.json";
    const struct {
        const char* name;
        std::string dir, message;
    } cases[] = {
        {"missing", missing, "no content folder"},
        {"a file", file, "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContentPack pack;
        auto opened = ContentPack::open(c.dir, "h", pack);
        ASSERT_TRUE(opened.has_value());
        // With no usable folder there is nothing to be relative to, so the error names the path
        // just as it was passed in.
        EXPECT_EQ(opened->file, c.dir);
        EXPECT_NE(opened->message.find(c.message), std::string::npos) << opened->text();
        std::optional<ContentError> listed;
        // Listing the houses hands its error back through the second argument where open returns
        // it. Both must word the same trouble alike, so the whole texts are compared.
        ContentPack::houseNames(c.dir, listed);
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(listed->text(), opened->text());
    }
}

TEST(ContentTemplates, ObjectsNestUpToTheLimitAndNoFurther) {
    registerTypes();
    // The last depth allowed and the first one refused, taken from the constant so that the test
    // follows a changed limit.
    for (int levels : {ContentPack::kMaxObjectDepth, ContentPack::kMaxObjectDepth + 1}) {
        SCOPED_TRACE(levels);
        TempContent content;
        // A template at the foot of the tower counts its own levels too.
        content.templ("top", R"({"name": "top", "children": [{"name": "B"}]})");
        // levels - 2 objects named A, then T, then the B from T's template make exactly levels
        // objects in a row. At a limit of 64 that is 62 + 1 + 1, and a loader that did not count B
        // would let the next depth through.
        content.scene(R"({"objects": [)" +
                      tower(levels - 2, R"({"name": "T", "template": "top"})") + "]}");
        ContentPack pack;
        ASSERT_EQ(ContentPack::open(content.dir(), "", pack), std::nullopt);
        World w;
        pack.applySettings(w);
        w.setSceneSource(&pack);
        auto error = pack.build(w, 1);
        if (levels <= ContentPack::kMaxObjectDepth) {
            // The text after << is evaluated only when the check fails, that is, when there is an
            // error to read. The same holds for the other checks that compare with nullopt and
            // then print error->text().
            EXPECT_EQ(error, std::nullopt) << error->text();
            // No error is not enough: the deepest object, which comes from the template, must
            // really be there.
            EXPECT_NE(w.find(towerPath(levels - 2) + "/T/B"), nullptr);
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_NE(error->message.find("nest more than"), std::string::npos) << error->text();
        }
    }
}

TEST(ContentTexts, TextsGivenInPlaceOfFilesAreReadAndATemplatesTextForgetsTheTemplatesRead) {
    registerTypes();
    TempContent content;
    content.templ(
        "toy", R"({"name": "toy", "components": [{"type": "RtContentProbe", "label": "disk"}]})");
    content.scene(R"({"objects": [{"name": "Toy", "template": "toy"}]})");
    // Builds a new world for each call but keeps the pack, so whatever carries over from one load
    // to the next is held by the pack. All outcomes come back as text: the label, "error: " and
    // the message, or "no toy", so that one comparison tells them apart.
    auto labelAfterLoad = [](ContentPack& pack, int index) {
        World w;
        w.setSceneSource(&pack);
        pack.applySettings(w);
        auto error = w.loadSceneNow(index);
        if (error) return "error: " + *error;
        SceneObject* toy = w.find("Toy");
        // The label is copied into the returned string here, while the world that owns the probe
        // still exists.
        return toy ? probeOf(w, "Toy").label : std::string("no toy");
    };

    ContentPack pack;
    // Set before open, which is when house.json is read. The file on disk lists scene 1 alone, so
    // finding scene 2 as well proves that the text was used.
    pack.setFileText("houses/h/house.json", R"({"name": "h", "scenes": [
        {"index": 1, "name": "Main", "file": "scenes/main.json"},
        {"index": 2, "name": "Other", "file": "scenes/other.json"}]})");
    ASSERT_EQ(ContentPack::open(content.dir(), "", pack), std::nullopt);
    EXPECT_EQ(pack.sceneIndexes(), (std::vector<int>{1, 2})) << "the house text, not its file";
    // Besides checking the label, this makes the pack read toy.json from disk, which the
    // replacement further down relies on.
    EXPECT_EQ(labelAfterLoad(pack, 1), "disk");

    // No other.json is ever written to disk. The scene also sets the label itself, over the
    // template's "disk", so "scene text" can come only from here.
    pack.setFileText("houses/h/scenes/other.json",
                     R"({"objects": [{"name": "Toy", "template": "toy",
                         "components": [{"type": "RtContentProbe", "label": "scene text"}]}]})");
    EXPECT_EQ(labelAfterLoad(pack, 2), "scene text") << "a scene with no file of its own";

    // The pack has read this template in the loads above. If it kept what it had read, the next
    // load would still give "disk".
    pack.setFileText(
        "houses/h/templates/toy.json",
        R"({"name": "toy", "components": [{"type": "RtContentProbe", "label": "text"}]})");
    EXPECT_EQ(labelAfterLoad(pack, 1), "text") << "the template read before is forgotten";

    pack.setFileText("houses/h/scenes/main.json", "{\"objects\": [");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with these words. The rest, with the parser's own wording, is left open.
    EXPECT_EQ(labelAfterLoad(pack, 1).rfind("error: houses/h/scenes/main.json: bad JSON", 0), 0u)
        << "a bad text is named as its file";
}

TEST(ContentTemplates, TheTemplateListReportsAFolderThatCannotBeRead) {
    const struct {
        const char* name;
        // Changes the fresh folder into the state under test, before the pack is opened.
        std::function<void(TempContent&)> make;
        std::vector<std::string> names;
        std::string errorFile, message; // no error when empty
    } cases[] = {
        {"no templates folder: no templates", [](TempContent&) {}, {}},
        {"templates in folders",
         [](TempContent& c) {
             // An empty object is enough, since the test only asks for names. These come back
             // without .json and with their folder in front: props/cup.json is "props/cup".
             c.templ("cat", "{}");
             c.templ("props/cup", "{}");
         },
         {"cat", "props/cup"}},
        {"a file where the folder should be",
         [](TempContent& c) { c.write("houses/h/templates", "not a folder"); },
         {},
         "houses/h/templates",
         "not a folder"},
        {"a template that is a link going round in a loop",
         [](TempContent& c) {
             c.templ("cat", "{}");
             // The good template cat stands beside the loop, yet the expected list is empty: one
             // entry that cannot be read leaves the caller with the error and no names.
             c.link("houses/h/templates/round.json", "round.json");
         },
         {},
         "houses/h/templates/round.json",
         "symbolic links"},
        {"a template that is a link to nothing",
         [](TempContent& c) { c.link("houses/h/templates/gone.json", "nowhere.json"); },
         {},
         "houses/h/templates/gone.json",
         "No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempContent content;
        c.make(content);
        ContentPack pack;
        // A templates folder in a bad state does not keep the house from opening. The trouble
        // comes out when the names are asked for.
        ASSERT_EQ(ContentPack::open(content.dir(), "", pack), std::nullopt);
        std::optional<ContentError> error;
        // The names are compared in the error cases too, so a list cut short by an error would be
        // noticed.
        EXPECT_EQ(pack.templateNames(error), c.names);
        if (c.message.empty()) {
            EXPECT_EQ(error, std::nullopt) << error->text();
            continue;
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->file, c.errorFile);
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->text();
    }
}

TEST(ContentAssets, EverySpriteAndSoundIsListedWithWhereItIsNamed) {
    TempContent content;
    // Sprites are named directly, in the keys of an animation and in a template, and there is one
    // sound. Blank draws a shape and names no sprite, so it must add nothing to the list.
    content.scene(R"({"objects": [
        {"name": "Lamp", "components": [{"type": "SpriteRenderer", "sprite": "lamp"}],
         "children": [{"name": "Glow", "components": [
             {"type": "AudioSource", "clip": "click"},
             {"type": "Animator", "clips": [{"name": "pulse", "curves": [
                 {"property": "sprite", "keys": [{"time": 0, "sprite": "glow_on"},
                                                 {"time": 1, "sprite": "glow_off"}]}]}]}]}]},
        {"name": "Mimi", "template": "cat",
         "components": [{"type": "SpriteRenderer", "sprite": "cat_hat"}]},
        {"name": "Blank", "components": [{"type": "SpriteRenderer", "shape": "rect"}]}]})");
    // The button belongs to the template, so it is listed once, under the template's file and a
    // path that starts with the template's own name. It does not appear again under Mimi, who uses
    // the template.
    content.templ("cat", R"({"name": "cat", "children": [{"name": "Button",
        "components": [{"type": "Image", "sprite": "button"}]}]})");
    ContentPack pack;
    ASSERT_EQ(ContentPack::open(content.dir(), "", pack), std::nullopt);
    std::optional<ContentError> error;
    // Works on the files of the house alone: no world is made and no scene is loaded.
    std::vector<AssetUse> uses = pack.assetUses(error);
    ASSERT_EQ(error, std::nullopt) << error->text();

    using K = AssetUse::Kind;
    const std::string scene = "houses/h/scenes/main.json", cat = "houses/h/templates/cat.json";
    // The order is part of the check: the scene first, each object before its children and in the
    // order written, then the template.
    const AssetUse expected[] = {
        {K::Sprite, "lamp", scene, "Lamp", "SpriteRenderer.sprite"},
        {K::Sound, "click", scene, "Lamp/Glow", "AudioSource.clip"},
        {K::Sprite, "glow_on", scene, "Lamp/Glow", "Animator.clips[0].curves[0].keys[0].sprite"},
        {K::Sprite, "glow_off", scene, "Lamp/Glow", "Animator.clips[0].curves[0].keys[1].sprite"},
        {K::Sprite, "cat_hat", scene, "Mimi", "SpriteRenderer.sprite"},
        {K::Sprite, "button", cat, "cat/Button", "Image.sprite"},
    };
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists and
    // would run past the end of the shorter expected array.
    ASSERT_EQ(uses.size(), std::size(expected));
    for (size_t i = 0; i < uses.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(uses[i].kind, expected[i].kind);
        EXPECT_EQ(uses[i].name, expected[i].name);
        EXPECT_EQ(uses[i].file, expected[i].file);
        EXPECT_EQ(uses[i].objectPath, expected[i].objectPath);
        EXPECT_EQ(uses[i].field, expected[i].field);
    }
    // The same sprites as a plain list of names in alphabetical order. The sound "click" is left
    // out, so six uses give five names.
    EXPECT_EQ(pack.spriteNames(error),
              (std::vector<std::string>{"button", "cat_hat", "glow_off", "glow_on", "lamp"}));
}

// Each case starts from content that passes and changes it in one respect, then reads the exit
// code and both output streams.
TEST(ContentCheck, TheValidatorFindsWhatNoLoadWouldAndNeverCallsItAllGood) {
    // Names one sprite and one sound that both exist: the art file is written for each case, and
    // the sound is the one the stand-alone check below knows.
    const std::string good = R"({"objects": [{"name": "Lamp", "components": [
        {"type": "SpriteRenderer", "sprite": "lamp"}, {"type": "AudioSource", "clip": "click"}]}]})";
    const struct {
        const char* name;
        std::function<void(TempContent&)> make;
        std::string says; // on the error stream; "" for content that is all good
    } cases[] = {
        {"good content", [](TempContent&) {}, ""},
        {"a house list with no house",
         [](TempContent& c) { c.write("houses.json", R"({"houses": []})"); },
         "houses.json: field \"houses\": lists no house"},
        {"a scene index beyond the build list's range",
         [](TempContent& c) {
             // 2^32 + 1, which would be a valid index 1 if it were cut to 32 bits. The message has
             // to show the number as written.
             c.house(
                 R"({"scenes": [{"index": 4294967297, "name": "Main", "file": "scenes/main.json"}]})");
         },
         "field \"scenes[0].index\": index 4294967297 is outside 0..999999"},
        {"a sprite with no art",
         [](TempContent& c) {
             // One character away from "lamp", whose art does exist, so a loose match of names
             // would let it through. The message also gives the art file that was looked for.
             c.scene(
                 R"({"objects": [{"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "lamp_"}]}]})");
         },
         "main.json: object \"A\": field \"SpriteRenderer.sprite\": no art \"lamp_\" "
         "(art/lamp_.svg)"},
        {"an animation key's sprite with no art, in a template",
         [](TempContent& c) {
             // No scene uses this template, so loading the scenes would never come across it. The
             // validator has to read the template files by themselves.
             c.templ("glow", R"({"name": "glow", "components": [{"type": "Animator", "clips": [
                 {"name": "on", "curves": [{"property": "sprite", "keys": [{"sprite": "glow"}]}]}]}]})");
         },
         "templates/glow.json: object \"glow\": field "
         "\"Animator.clips[0].curves[0].keys[0].sprite\": no art \"glow\""},
        {"a sound that does not exist",
         [](TempContent& c) {
             // "clack" is one letter off the only sound that the check passed in below accepts.
             c.scene(
                 R"({"objects": [{"name": "A", "components": [{"type": "AudioSource", "clip": "clack"}]}]})");
         },
         "object \"A\": field \"AudioSource.clip\": no sound \"clack\""},
        {"a templates folder that is a file",
         [](TempContent& c) { c.write("houses/h/templates", ""); },
         "houses/h/templates: is not a folder of templates"},
        {"a template that cannot be read",
         [](TempContent& c) { c.link("houses/h/templates/round.json", "round.json"); },
         "houses/h/templates/round.json: cannot read the file"},
        {"a template that is a folder",
         [](TempContent& c) { c.folder("houses/h/templates/shelf.json"); },
         "houses/h/templates/shelf.json: is a folder"},
        {"a template name too long for the file system",
         [](TempContent& c) {
             // The folder is made first, so that the lookup fails on the 300-character name,
             // beyond the 255 bytes common file systems allow, and not on a missing folder.
             c.folder("houses/h/templates");
             c.scene(R"({"objects": [{"name": "A", "template": ")" + std::string(300, 'x') +
                     R"("}]})");
         },
         "File name too long"},
        {"a doll keeper listing a doll under another's dollID",
         [](TempContent& c) {
             // A doll's place in allDolls has to equal its dollID. Here the list is B, A: entry 0
             // is B, whose dollID is 1, and that is the first mismatch reported.
             c.scene(R"({"objects": [{"name": "Keeper", "components": [
                 {"type": "PERSIST_DOLLS", "allDolls": ["B", "A"]}], "children": [
                 {"name": "A", "components": [{"type": "Doll_Controller", "dollID": 0}]},
                 {"name": "B", "components": [{"type": "Doll_Controller", "dollID": 1}]}]}]})");
         },
         "main.json: object \"Keeper\": field \"PERSIST_DOLLS.allDolls\": entry 0 is \"B\", "
         "whose dollID is 1"},
        {"a doll under the keeper that it does not list",
         [](TempContent& c) {
             // A is right: entry 0 with dollID 0. B sits under the same keeper but is missing from
             // the list, which is an error of its own.
             c.scene(R"({"objects": [{"name": "Keeper", "components": [
                 {"type": "PERSIST_DOLLS", "allDolls": ["A"]}], "children": [
                 {"name": "A", "components": [{"type": "Doll_Controller", "dollID": 0}]},
                 {"name": "B", "components": [{"type": "Doll_Controller", "dollID": 1}]}]}]})");
         },
         "the doll \"B\" is not listed"},
        {"an item of the scene's own level beside the prop keeper, and one under it",
         [](TempContent& c) {
             // Cup is under the keeper and gives no level. Shell stands outside it with level 3
             // and still passes, while an item of level 1 in the same position is reported in the
             // last item case.
             c.scene(R"({"objects": [{"name": "Keeper", "components": [{"type": "PERSIST_PROPS"}],
                 "children": [{"name": "Cup", "components": [{"type": "Prop_Controller"}]}]},
                 {"name": "Shell", "components": [
                     {"type": "Prop_Controller", "propIsOnLevel": 3}]}]})");
         },
         ""},
        {"an item in a house with no prop keeper",
         [](TempContent& c) {
             // The same Sock as in the next case, level 1 and under no keeper. Without a prop
             // keeper in the house there is nothing it could be outside of, so it passes.
             c.scene(R"({"objects": [{"name": "Sock", "components": [
                 {"type": "Prop_Controller", "propIsOnLevel": 1}]}]})");
         },
         ""},
        {"a kept item outside the prop keeper",
         [](TempContent& c) {
             // The keeper makes the difference from the case before: now the level 1 item has a
             // place where it belongs and does not stand there. The message names both the item
             // and the keeper.
             c.scene(R"({"objects": [{"name": "Keeper", "components": [{"type": "PERSIST_PROPS"}]},
                 {"name": "Sock", "components": [{"type": "Prop_Controller", "propIsOnLevel": 1}]}]})");
         },
         "main.json: object \"Sock\": field \"Prop_Controller.propIsOnLevel\": an item of "
         "level 1 outside the prop keeper \"Keeper\""},
        {"no content folder", [](TempContent& c) { fs::remove_all(c.dir()); },
         ": there is no content folder here"},
    };
    registerTypes();
    // The validator asks this function whether a sound exists, so the test needs no sound files
    // and "click" is the one clip that passes.
    auto sounds = [](const std::string& clip) { return clip == "click"; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempContent content;
        // The common ground of all cases: art for "lamp" and a scene that uses it. A case that
        // writes the scene again drops the good one, but the art file stays.
        content.write("art/lamp.svg", "<svg/>");
        content.scene(good);
        // Runs last, so that what the case writes or removes is what the validator meets. The case
        // without a content folder deletes everything written above.
        c.make(content);
        std::ostringstream out, err;
        // Messages about faults go to err and the closing verdict to out. Two separate streams let
        // the test check that each holds only what it should.
        int rc = validateContent(content.dir(), sounds, out, err);
        if (c.says.empty()) {
            EXPECT_EQ(rc, 0) << err.str();
            // Passing content must leave the error stream silent, which also rules out mere
            // warnings for the item cases that are expected to pass.
            EXPECT_EQ(err.str(), "");
            EXPECT_NE(out.str().find("all good"), std::string::npos) << out.str();
            continue;
        }
        EXPECT_EQ(rc, 1);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        // A fault must not be followed by the success line, even when the other parts of the
        // content are in order.
        EXPECT_EQ(out.str().find("all good"), std::string::npos) << out.str();
    }
}
