#include "Content.h"

#include "Rendering.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace paw {

std::string ContentError::text() const {
    std::string t = file;
    if (!objectPath.empty()) t += ": object \"" + objectPath + "\"";
    if (!field.empty()) t += ": field \"" + field + "\"";
    return t + ": " + message;
}

namespace {

std::optional<ContentError> readJson(const std::string& contentDir, const std::string& relative,
                                     Json& out) {
    fs::path p = fs::path(contentDir) / relative;
    std::ifstream in(p);
    if (!in) return ContentError{relative, "", "", "cannot open the file"};
    try {
        out = Json::parse(in, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        std::string msg = e.what();
        // nlohmann's text starts with "[json.exception.parse_error.101] parse error at line ..."
        if (auto at = msg.find("parse error"); at != std::string::npos) msg = msg.substr(at);
        return ContentError{relative, "", "", "bad JSON: " + msg};
    }
    return std::nullopt;
}

const std::set<std::string> kObjectKeys = {"name",       "template", "tag",      "layer",
                                           "active",     "position", "rotation", "scale",
                                           "components", "children"};

} // namespace

// ---- Opening a house --------------------------------------------------------------------

std::vector<std::string> ContentPack::houseNames(const std::string& contentDir,
                                                 std::optional<ContentError>& error) {
    Json j;
    error = readJson(contentDir, "houses.json", j);
    if (error) return {};
    if (!j.is_object() || !j.contains("houses") || !j["houses"].is_array()) {
        error = ContentError{"houses.json", "", "houses", "expected a list of house names"};
        return {};
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < j["houses"].size(); ++i) {
        if (!j["houses"][i].is_string()) {
            error = ContentError{"houses.json", "", "houses[" + std::to_string(i) + "]",
                                 "expected a house name"};
            return {};
        }
        out.push_back(j["houses"][i].get<std::string>());
    }
    return out;
}

std::optional<ContentError> ContentPack::open(const std::string& contentDir,
                                              const std::string& house, ContentPack& out) {
    std::string name = house;
    if (name.empty()) {
        std::optional<ContentError> err;
        auto names = houseNames(contentDir, err);
        if (err) return err;
        if (names.empty()) return ContentError{"houses.json", "", "houses", "lists no house"};
        name = names.front();
    }
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return ContentError{"houses.json", "", "house", "bad house name \"" + name + "\""};
    ContentPack pack;
    pack.contentDir_ = contentDir;
    pack.name_ = name;
    pack.dir_ = "houses/" + name;
    std::string file = pack.dir_ + "/house.json";
    Json j;
    if (auto e = readJson(contentDir, file, j)) return e;
    if (!j.is_object()) return ContentError{file, "", "", "expected an object"};
    static const std::set<std::string> keys = {
        "name", "title", "startScene", "scenes", "sortingLayers", "layerMatrix", "physics"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!keys.count(it.key())) return ContentError{file, "", it.key(), "unknown setting"};

    if (!j.contains("scenes") || !j["scenes"].is_array())
        return ContentError{file, "", "scenes", "expected the build list"};
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const Json& s = j["scenes"][i];
        std::string f = "scenes[" + std::to_string(i) + "]";
        if (!s.is_object() || !s.contains("index") || !s["index"].is_number_integer() ||
            !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
            !s["file"].is_string())
            return ContentError{file, "", f,
                                "expected {\"index\": n, \"name\": text, \"file\": path}"};
        int index = s["index"].get<int>();
        if (pack.scenes_.count(index))
            return ContentError{file, "", f + ".index",
                                "index " + std::to_string(index) + " is listed twice"};
        std::string sceneFile = s["file"].get<std::string>();
        if (sceneFile.find("..") != std::string::npos ||
            (!sceneFile.empty() && sceneFile[0] == '/'))
            return ContentError{file, "", f + ".file",
                                "scene files must lie inside the house folder"};
        pack.scenes_[index] = {s["name"].get<std::string>(), sceneFile};
    }
    if (j.contains("startScene")) {
        if (!j["startScene"].is_string())
            return ContentError{file, "", "startScene", "expected a scene name"};
        pack.startScene_ = j["startScene"].get<std::string>();
        if (pack.sceneIndex(pack.startScene_) < 0)
            return ContentError{file, "", "startScene",
                                "\"" + pack.startScene_ + "\" is not in the build list"};
    }
    if (j.contains("sortingLayers")) {
        const Json& l = j["sortingLayers"];
        if (!l.is_array())
            return ContentError{file, "", "sortingLayers", "expected a list of layer names"};
        std::set<std::string> seen;
        for (size_t i = 0; i < l.size(); ++i) {
            if (!l[i].is_string())
                return ContentError{file, "", "sortingLayers[" + std::to_string(i) + "]",
                                    "expected a layer name"};
            if (!seen.insert(l[i].get<std::string>()).second)
                return ContentError{file, "", "sortingLayers[" + std::to_string(i) + "]",
                                    "layer listed twice"};
            pack.sortingLayers_.push_back(l[i].get<std::string>());
        }
    }
    if (j.contains("layerMatrix")) {
        const Json& m = j["layerMatrix"];
        if (!m.is_object() || !m.contains("ignore") || !m["ignore"].is_array())
            return ContentError{file, "", "layerMatrix", "expected {\"ignore\": [[a, b], ...]}"};
        for (size_t i = 0; i < m["ignore"].size(); ++i) {
            const Json& p = m["ignore"][i];
            if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() ||
                !p[1].is_number_integer() || p[0].get<int>() < 0 || p[0].get<int>() > 31 ||
                p[1].get<int>() < 0 || p[1].get<int>() > 31)
                return ContentError{file, "", "layerMatrix.ignore[" + std::to_string(i) + "]",
                                    "expected a pair of layers 0..31"};
            pack.ignoredLayerPairs_.emplace_back(p[0].get<int>(), p[1].get<int>());
        }
    }
    if (j.contains("physics")) {
        const Json& p = j["physics"];
        if (!p.is_object()) return ContentError{file, "", "physics", "expected an object"};
        for (auto it = p.begin(); it != p.end(); ++it) {
            if (it.key() != "gravity" && it.key() != "fixedStep")
                return ContentError{file, "", "physics." + it.key(), "unknown setting"};
            if (!it.value().is_number())
                return ContentError{file, "", "physics." + it.key(), "expected a number"};
        }
        pack.gravity_ = p.value("gravity", pack.gravity_);
        pack.fixedStep_ = p.value("fixedStep", pack.fixedStep_);
        if (!(pack.fixedStep_ > 0.0005f && pack.fixedStep_ <= 0.5f))
            return ContentError{file, "", "physics.fixedStep",
                                "must lie between 0.0005 and 0.5 seconds"};
    }
    out = std::move(pack);
    return std::nullopt;
}

void ContentPack::applySettings(World& world) const {
    if (!sortingLayers_.empty()) world.sortingLayers().setLayers(sortingLayers_);
    for (auto [a, b] : ignoredLayerPairs_)
        world.physics().setLayersInteract(a, b, false);
    world.physics().gravity = gravity_;
    world.physics().fixedStep = fixedStep_;
}

std::string ContentPack::sceneName(int index) const {
    auto it = scenes_.find(index);
    return it == scenes_.end() ? std::string{} : it->second.name;
}

int ContentPack::sceneIndex(const std::string& name) const {
    for (auto& [i, s] : scenes_)
        if (s.name == name) return i;
    return -1;
}

std::vector<int> ContentPack::sceneIndexes() const {
    std::vector<int> out;
    for (auto& [i, s] : scenes_)
        out.push_back(i);
    return out;
}

std::vector<std::string> ContentPack::templateNames() const {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path dir = fs::path(contentDir_) / dir_ / "templates";
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        fs::path rel = fs::relative(it->path(), dir);
        rel.replace_extension();
        out.push_back(rel.generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// ---- Building ---------------------------------------------------------------------------

// Expands templates and builds objects into a world, queuing references until every
// object of the load exists.
class ContentBuilder : public FieldLoader {
  public:
    ContentBuilder(const ContentPack& pack, World& world) : pack_(pack), world_(world) {}

    std::optional<ContentError> error;

    // Loads a template's JSON, expanded (templates may build on templates).
    const Json* templateJson(const std::string& name, const std::string& file,
                             const std::string& objectPath) {
        if (auto it = pack_.templateCache_.find(name); it != pack_.templateCache_.end())
            return &it->second;
        if (name.empty() || name.find("..") != std::string::npos || name[0] == '/') {
            fail(file, objectPath, "template", "bad template name \"" + name + "\"");
            return nullptr;
        }
        if (++templateDepth_ > 16) {
            fail(file, objectPath, "template",
                 "templates nest too deep (a template that uses itself?)");
            return nullptr;
        }
        std::string tfile = pack_.dir_ + "/templates/" + name + ".json";
        Json j;
        if (!fs::exists(fs::path(pack_.contentDir_) / tfile)) {
            --templateDepth_;
            fail(file, objectPath, "template", "no template \"" + name + "\" (" + tfile + ")");
            return nullptr;
        }
        if (auto e =
                pack_.contentDir_.empty() ? std::nullopt : readJson(pack_.contentDir_, tfile, j)) {
            --templateDepth_;
            error = e;
            return nullptr;
        }
        Json expanded;
        bool ok = expand(j, tfile, j.is_object() ? j.value("name", name) : name, expanded);
        --templateDepth_;
        if (!ok) return nullptr;
        expanded["__file"] = tfile;
        return &(pack_.templateCache_[name] = std::move(expanded));
    }

    // Replaces every "template" in an object tree by the template merged with the
    // instance's own settings.
    bool expand(const Json& in, const std::string& file, const std::string& objectPath, Json& out) {
        if (!in.is_object()) return fail(file, objectPath, "", "expected an object");
        for (auto it = in.begin(); it != in.end(); ++it)
            if (!kObjectKeys.count(it.key()) && it.key() != "__file")
                return fail(file, objectPath, it.key(), "unknown object setting");
        if (in.contains("template")) {
            if (!in["template"].is_string())
                return fail(file, objectPath, "template", "expected a template name");
            const Json* t = templateJson(in["template"].get<std::string>(), file, objectPath);
            if (!t) return false;
            out = *t;
            if (!merge(out, in, file, objectPath)) return false;
        } else {
            out = in;
        }
        if (out.contains("children")) {
            if (!out["children"].is_array())
                return fail(file, objectPath, "children", "expected a list of objects");
            Json kids = Json::array();
            for (size_t i = 0; i < out["children"].size(); ++i) {
                const Json& c = out["children"][i];
                std::string childPath =
                    objectPath + "/" + (c.is_object() ? c.value("name", "?") : "?");
                Json e;
                if (!expand(c,
                            c.is_object() && c.contains("__file") ? c["__file"].get<std::string>()
                                                                  : file,
                            childPath, e))
                    return false;
                kids.push_back(std::move(e));
            }
            out["children"] = std::move(kids);
        }
        return true;
    }

    // Lays an instance's settings over a template's: plain settings replace, components
    // merge field by field into the first of the same type, children merge by name.
    bool merge(Json& base, const Json& over, const std::string& file,
               const std::string& objectPath) {
        for (auto it = over.begin(); it != over.end(); ++it) {
            const std::string& k = it.key();
            if (k == "template" || k == "__file") continue;
            if (k == "components") {
                if (!it.value().is_array())
                    return fail(file, objectPath, "components", "expected a list of components");
                Json& comps = base["components"];
                if (!comps.is_array()) comps = Json::array();
                std::vector<bool> used(comps.size(), false);
                for (const Json& c : it.value()) {
                    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                        return fail(file, objectPath, "components",
                                    "every component needs a \"type\"");
                    bool merged = false;
                    for (size_t i = 0; i < comps.size(); ++i) {
                        if (used[i] || comps[i].value("type", "") != c["type"]) continue;
                        for (auto f = c.begin(); f != c.end(); ++f)
                            comps[i][f.key()] = f.value();
                        used[i] = merged = true;
                        break;
                    }
                    if (!merged) comps.push_back(c);
                }
            } else if (k == "children") {
                if (!it.value().is_array())
                    return fail(file, objectPath, "children", "expected a list of objects");
                Json& kids = base["children"];
                if (!kids.is_array()) kids = Json::array();
                for (const Json& c : it.value()) {
                    if (!c.is_object())
                        return fail(file, objectPath, "children", "expected a list of objects");
                    std::string n = c.value("name", "");
                    bool merged = false;
                    for (Json& existing : kids)
                        if (!n.empty() && existing.value("name", "") == n &&
                            !c.contains("template")) {
                            if (!merge(existing, c, file, objectPath + "/" + n)) return false;
                            merged = true;
                            break;
                        }
                    if (!merged) {
                        Json child = c;
                        child["__file"] = file;
                        kids.push_back(std::move(child));
                    }
                }
            } else {
                base[k] = it.value();
            }
        }
        base["__file"] = file;
        return true;
    }

    // Creates an object tree from expanded JSON (no lifecycle yet).
    SceneObject* build(const Json& j, SceneObject* parent, const std::string& fileIn) {
        std::string file = j.contains("__file") ? j["__file"].get<std::string>() : fileIn;
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
            fail(file, parent ? parent->path() + "/?" : "?", "name", "every object needs a name");
            return nullptr;
        }
        std::string name = j["name"].get<std::string>();
        if (name.find('/') != std::string::npos) {
            fail(file, name, "name", "names may not contain '/'");
            return nullptr;
        }
        SceneObject& o = world_.createObject(name, parent);
        created_.push_back(&o);
        std::string path = o.path();
        auto bad = [&](const std::string& field, const std::string& msg) {
            fail(file, path, field, msg);
            return nullptr;
        };
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) return bad("tag", "expected a string");
            o.setTag(j["tag"].get<std::string>());
        }
        if (j.contains("layer")) {
            if (!j["layer"].is_number_integer() || j["layer"].get<int>() < 0 ||
                j["layer"].get<int>() > 31)
                return bad("layer", "expected a physics layer 0..31");
            o.setLayer(j["layer"].get<int>());
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) return bad("active", "expected true or false");
            o.setActive(j["active"].get<bool>());
        }
        if (j.contains("position")) {
            Vec3 p;
            if (auto e = Codec<Vec3>::load(j["position"], p, *this); !e.empty())
                return bad("position", e);
            o.setLocalPosition(p);
        }
        if (j.contains("rotation")) {
            if (!j["rotation"].is_number()) return bad("rotation", "expected degrees about z");
            o.setLocalRotation(j["rotation"].get<float>());
        }
        if (j.contains("scale")) {
            Vec3 s{1, 1, 1};
            if (auto e = Codec<Vec3>::load(j["scale"], s, *this); !e.empty())
                return bad("scale", e);
            if (j["scale"].size() == 2) s.z = 1;
            o.setLocalScale(s);
        }
        if (j.contains("components")) {
            if (!j["components"].is_array())
                return bad("components", "expected a list of components");
            for (const Json& c : j["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return bad("components", "every component needs a \"type\"");
                std::string type = c["type"].get<std::string>();
                const TypeInfo* info = world_.types().find(type);
                if (!info || !info->create)
                    return bad(type, "unknown behaviour or component \"" + type + "\"");
                Component& comp = info->create(o);
                void* self = info->self(comp);
                for (auto f = c.begin(); f != c.end(); ++f) {
                    if (f.key() == "type") continue;
                    if (f.key() == "enabled") {
                        if (!f.value().is_boolean())
                            return bad(type + ".enabled", "expected true or false");
                        comp.setEnabled(f.value().get<bool>());
                        continue;
                    }
                    const FieldInfo* fi = info->field(f.key());
                    if (!fi) return bad(type + "." + f.key(), "unknown field of " + type);
                    current_ = &o;
                    currentFile_ = file;
                    currentField_ = type + "." + f.key();
                    if (auto e = fi->load(self, f.value(), *this); !e.empty())
                        return bad(type + "." + f.key(), e);
                }
                if (auto* s = dynamic_cast<Sortable*>(&comp);
                    s && world_.sortingLayers().rankOf(s->sortingLayerName()) < 0)
                    return bad(type + ".sortingLayerName",
                               "unknown sorting layer \"" + s->sortingLayerName() + "\"");
            }
        }
        if (j.contains("children"))
            for (const Json& c : j["children"])
                if (!build(c, &o, file)) return nullptr;
        return &o;
    }

    void deferReference(const std::string& path,
                        std::function<std::string(SceneObject&)> assign) override {
        deferred_.push_back({current_, path, std::move(assign), currentFile_,
                             current_ ? current_->path() : "", currentField_});
    }

    // Resolves the queued references; later fix-ups may queue more (binding arguments).
    bool resolveAll() {
        for (size_t i = 0; i < deferred_.size(); ++i) {
            Deferred d = deferred_[i];
            SceneObject* target = resolvePath(d.from, d.path);
            if (!target)
                return fail(d.file, d.objectPath, d.field, "no object at \"" + d.path + "\"");
            current_ = d.from;
            currentFile_ = d.file;
            currentField_ = d.field;
            if (std::string e = d.assign(*target); !e.empty())
                return fail(d.file, d.objectPath, d.field, "\"" + d.path + "\": " + e);
        }
        return true;
    }

    // "/A/B" from a top-level object (this load's first, then the world's); "B/C" or
    // "./B" below the referring object; "../B" from its parent; "." itself.
    SceneObject* resolvePath(SceneObject* from, const std::string& path) {
        if (!path.empty() && path[0] == '/') {
            std::string rest = path.substr(1);
            std::string first = rest.substr(0, rest.find('/'));
            std::string tail =
                rest.find('/') == std::string::npos ? "" : rest.substr(rest.find('/') + 1);
            for (SceneObject* o : created_)
                if (!o->parent() && o->name() == first) {
                    if (tail.empty()) return o;
                    if (SceneObject* f = o->find(tail)) return f;
                }
            // Beyond this load, only objects kept alive from earlier scenes: the old
            // scene is about to go.
            SceneObject* kept = world_.find(rest);
            return kept && kept->root()->keptAlive() ? kept : nullptr;
        }
        SceneObject* cur = from;
        std::string_view p = path;
        while (cur && !p.empty()) {
            size_t slash = p.find('/');
            std::string_view part = p.substr(0, slash);
            if (part == "..")
                cur = cur->parent();
            else if (part != "." && !part.empty())
                cur = cur->find(part);
            p = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        }
        return cur;
    }

    void discardAll() {
        // Roots first: discarding a root frees its subtree, which created_ also lists.
        std::vector<SceneObject*> roots;
        for (SceneObject* o : created_)
            if (!o->parent()) roots.push_back(o);
        created_.clear();
        for (SceneObject* r : roots)
            world_.discard(*r);
    }

    const std::vector<SceneObject*>& created() const { return created_; }

  private:
    bool fail(const std::string& file, const std::string& objectPath, const std::string& field,
              const std::string& msg) {
        if (!error) error = ContentError{file, objectPath, field, msg};
        return false;
    }
    struct Deferred {
        SceneObject* from;
        std::string path;
        std::function<std::string(SceneObject&)> assign;
        std::string file, objectPath, field;
    };
    const ContentPack& pack_;
    World& world_;
    std::vector<SceneObject*> created_;
    std::vector<Deferred> deferred_;
    SceneObject* current_ = nullptr;
    std::string currentFile_, currentField_;
    int templateDepth_ = 0;
};

std::optional<ContentError> ContentPack::build(World& world, int index) {
    auto it = scenes_.find(index);
    if (it == scenes_.end())
        return ContentError{dir_ + "/house.json", "", "scenes",
                            "no scene with index " + std::to_string(index)};
    std::string file = dir_ + "/" + it->second.file;
    Json j;
    if (auto e = readJson(contentDir_, file, j)) return e;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        return ContentError{file, "", "objects", "expected {\"objects\": [...]}"};
    for (auto k = j.begin(); k != j.end(); ++k)
        if (k.key() != "objects") return ContentError{file, "", k.key(), "unknown scene setting"};
    ContentBuilder b(*this, world);
    for (const Json& o : j["objects"]) {
        Json expanded;
        std::string name = o.is_object() ? o.value("name", "?") : "?";
        if (!b.expand(o, file, name, expanded) || !b.build(expanded, nullptr, file)) {
            b.discardAll();
            return b.error;
        }
    }
    if (!b.resolveAll()) {
        b.discardAll();
        return b.error;
    }
    return std::nullopt;
}

std::optional<std::string> ContentPack::buildScene(World& world, int index) {
    if (auto e = build(world, index)) return e->text();
    return std::nullopt;
}

SceneObject* ContentPack::instantiateTemplate(World& world, const std::string& name) {
    ContentBuilder b(*this, world);
    const Json* t = b.templateJson(name, "(instantiate)", name);
    SceneObject* root = t ? b.build(*t, nullptr, (*t)["__file"].get<std::string>()) : nullptr;
    if (!root || !b.resolveAll()) {
        b.discardAll();
        world.log().write("Cannot create a copy of template \"" + name +
                          "\": " + (b.error ? b.error->text() : "unknown"));
        return nullptr;
    }
    return root;
}

std::vector<std::string> ContentPack::spriteNames(std::optional<ContentError>& error) const {
    std::set<std::string> names;
    std::function<void(const Json&)> walk = [&](const Json& j) {
        if (j.is_object()) {
            if (j.contains("type") && j["type"].is_string() && j.contains("sprite") &&
                j["sprite"].is_string() && !j["sprite"].get<std::string>().empty())
                names.insert(j["sprite"].get<std::string>());
            for (auto& [k, v] : j.items())
                walk(v);
        } else if (j.is_array()) {
            for (const Json& v : j)
                walk(v);
        }
    };
    for (auto& [i, s] : scenes_) {
        Json j;
        if ((error = readJson(contentDir_, dir_ + "/" + s.file, j))) return {};
        walk(j);
    }
    for (const std::string& t : templateNames()) {
        Json j;
        if ((error = readJson(contentDir_, dir_ + "/templates/" + t + ".json", j))) return {};
        walk(j);
    }
    return {names.begin(), names.end()};
}

} // namespace paw
