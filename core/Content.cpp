#include "Content.h"

#include "Rendering.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace paw {

std::string ContentError::text() const {
    std::string t = file;
    if (!objectPath.empty()) t += ": object \"" + objectPath + "\"";
    if (!field.empty()) t += ": field \"" + field + "\"";
    return t + ": " + message;
}

namespace {

// The loader's own key: the file an expanded node came from. Content may not set it.
constexpr const char* kFileKey = "__file";

const std::set<std::string> kObjectKeys = {"name",       "template", "tag",      "layer",
                                           "active",     "position", "rotation", "scale",
                                           "components", "children", "offers"};

// nlohmann's texts start with "[json.exception.parse_error.101] "; the rest is for people.
std::string jsonMessage(const std::exception& e) {
    std::string msg = e.what();
    if (msg.rfind("[json.exception.", 0) == 0)
        if (auto end = msg.find("] "); end != std::string::npos) msg = msg.substr(end + 2);
    return msg;
}

// What stops a parse early: a file may nest 100,000 levels deep, so its depth is checked
// while it is read, and reading stops at the first level too many.
struct ParseStop {
    std::string field, message;
};
bool checkWhileParsing(int depth, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    if ((event == E::object_start || event == E::array_start) &&
        depth >= ContentPack::kMaxJsonDepth) // depth counts the levels already open
        throw ParseStop{"", "nests deeper than " + std::to_string(ContentPack::kMaxJsonDepth) +
                                " levels"};
    if (event == E::key && parsed == kFileKey)
        throw ParseStop{kFileKey, "is the loader's own key; content may not set it"};
    return true;
}

// Parses a file's text, stopping early as checkWhileParsing says.
template <typename Input>
std::optional<ContentError> parseJson(Input&& in, const std::string& relative, Json& out) {
    try {
        out = Json::parse(std::forward<Input>(in), checkWhileParsing, true,
                          /*ignore_comments=*/true);
    } catch (const ParseStop& stop) {
        return ContentError{relative, "", stop.field, stop.message};
    } catch (const Json::exception& e) { // bad syntax, or a number too big for any type
        return ContentError{relative, "", "", "bad JSON: " + jsonMessage(e)};
    } catch (const std::exception& e) { // the read itself failed
        return ContentError{relative, "", "", std::string("cannot read the file: ") + e.what()};
    }
    return std::nullopt;
}

// Reads a file of the content folder, or the text held in place of it.
std::optional<ContentError> readJson(const std::string& contentDir, const std::string& relative,
                                     Json& out, const ContentPack::FileTexts& texts = {}) {
    if (auto t = texts.find(relative); t != texts.end())
        return parseJson(std::string_view(t->second), relative, out);
    fs::path p = fs::path(contentDir) / relative;
    std::error_code ec;
    fs::file_status status = fs::status(p, ec);
    if (status.type() == fs::file_type::not_found)
        return ContentError{relative, "", "", "cannot open the file: there is no such file"};
    if (ec) return ContentError{relative, "", "", "cannot read the file: " + ec.message()};
    if (fs::is_directory(status)) return ContentError{relative, "", "", "is a folder, not a file"};
    std::ifstream in(p, std::ios::binary);
    if (!in) return ContentError{relative, "", "", "cannot open the file"};
    return parseJson(in, relative, out);
}

// The content folder itself, so that a wrong --content is named as such.
std::optional<ContentError> checkContentFolder(const std::string& dir) {
    std::error_code ec;
    fs::file_status status = fs::status(dir, ec);
    if (status.type() == fs::file_type::not_found)
        return ContentError{dir, "", "", "there is no content folder here"};
    if (ec) return ContentError{dir, "", "", "cannot read the content folder: " + ec.message()};
    if (!fs::is_directory(status))
        return ContentError{dir, "", "", "is not a folder; --content names the content folder"};
    return std::nullopt;
}

// An object's position, rotation and scale: a house is a few hundred units across, and the
// runtime holds any coordinate past 1e7 to be a runaway, so content stays far below that.
constexpr float kMaxTransform = 100000;
// The steepest gravity a house may set, in units a second squared (the first house uses 30).
constexpr float kMaxGravity = 1000;
bool withinTransform(Vec3 v) {
    return std::fabs(v.x) <= kMaxTransform && std::fabs(v.y) <= kMaxTransform &&
           std::fabs(v.z) <= kMaxTransform;
}

// A string member, or the fallback when it is missing or not a string.
std::string textOr(const Json& j, const char* key, const std::string& fallback) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}
std::string nameOf(const Json& object) {
    return textOr(object, "name", "?");
}
std::string fileOf(const Json& node, const std::string& inherited) {
    return textOr(node, kFileKey, inherited);
}
std::string typeOf(const Json& component) {
    return textOr(component, "type", "");
}
bool isComponent(const Json& c) {
    return c.is_object() && c.contains("type") && c["type"].is_string();
}

} // namespace

// ---- Opening a house --------------------------------------------------------------------

std::vector<std::string> ContentPack::houseNames(const std::string& contentDir,
                                                 std::optional<ContentError>& error) {
    Json j;
    if ((error = checkContentFolder(contentDir))) return {};
    if ((error = readJson(contentDir, "houses.json", j))) return {};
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
    if (auto e = checkContentFolder(contentDir)) return e;
    std::string name = house;
    if (name.empty()) {
        std::optional<ContentError> err;
        auto names = houseNames(contentDir, err);
        if (err) return err;
        if (names.empty()) return ContentError{"houses.json", "", "houses", "lists no house"};
        name = names.front();
    }
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return ContentError{"houses.json", "", "house", "bad house name \"" + name + "\""};
    ContentPack pack;
    pack.texts_ = std::move(out.texts_);
    pack.contentDir_ = contentDir;
    pack.name_ = name;
    pack.dir_ = "houses/" + name;
    std::string file = pack.dir_ + "/house.json";
    Json j;
    if (auto e = readJson(contentDir, file, j, pack.texts_)) return e;
    if (!j.is_object()) return ContentError{file, "", "", "expected an object"};
    static const std::set<std::string> keys = {
        "name", "title", "startScene", "scenes", "sortingLayers", "layerMatrix", "physics"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!keys.count(it.key())) return ContentError{file, "", it.key(), "unknown setting"};
    for (auto step : {&ContentPack::readBuildList, &ContentPack::readStartScene,
                      &ContentPack::readSortingLayers, &ContentPack::readLayerMatrix,
                      &ContentPack::readPhysics})
        if (auto e = (pack.*step)(j, file)) return e;
    out = std::move(pack);
    return std::nullopt;
}

std::optional<ContentError> ContentPack::readBuildList(const Json& j, const std::string& file) {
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
        int index = -1;
        if (!loadInt(s["index"], index).empty() || index < 0 || index > kMaxSceneIndex)
            return ContentError{file, "", f + ".index",
                                "index " + s["index"].dump() + " is outside 0.." +
                                    std::to_string(kMaxSceneIndex)};
        if (scenes_.count(index))
            return ContentError{file, "", f + ".index",
                                "index " + std::to_string(index) + " is listed twice"};
        std::string sceneFile = s["file"].get<std::string>();
        if (sceneFile.find("..") != std::string::npos ||
            (!sceneFile.empty() && sceneFile[0] == '/'))
            return ContentError{file, "", f + ".file",
                                "scene files must lie inside the house folder"};
        scenes_[index] = {s["name"].get<std::string>(), sceneFile};
    }
    return std::nullopt;
}

std::optional<ContentError> ContentPack::readStartScene(const Json& j, const std::string& file) {
    if (!j.contains("startScene")) return std::nullopt;
    if (!j["startScene"].is_string())
        return ContentError{file, "", "startScene", "expected a scene name"};
    startScene_ = j["startScene"].get<std::string>();
    if (sceneIndex(startScene_) < 0)
        return ContentError{file, "", "startScene",
                            "\"" + startScene_ + "\" is not in the build list"};
    return std::nullopt;
}

std::optional<ContentError> ContentPack::readSortingLayers(const Json& j, const std::string& file) {
    if (!j.contains("sortingLayers")) return std::nullopt;
    const Json& l = j["sortingLayers"];
    if (!l.is_array())
        return ContentError{file, "", "sortingLayers", "expected a list of layer names"};
    std::set<std::string> seen;
    for (size_t i = 0; i < l.size(); ++i) {
        std::string f = "sortingLayers[" + std::to_string(i) + "]";
        if (!l[i].is_string()) return ContentError{file, "", f, "expected a layer name"};
        if (!seen.insert(l[i].get<std::string>()).second)
            return ContentError{file, "", f, "layer listed twice"};
        sortingLayers_.push_back(l[i].get<std::string>());
    }
    return std::nullopt;
}

std::optional<ContentError> ContentPack::readLayerMatrix(const Json& j, const std::string& file) {
    if (!j.contains("layerMatrix")) return std::nullopt;
    const Json& m = j["layerMatrix"];
    if (!m.is_object() || !m.contains("ignore") || !m["ignore"].is_array())
        return ContentError{file, "", "layerMatrix", "expected {\"ignore\": [[a, b], ...]}"};
    for (size_t i = 0; i < m["ignore"].size(); ++i) {
        const Json& p = m["ignore"][i];
        int a = -1, b = -1;
        if (!p.is_array() || p.size() != 2 || !loadInt(p[0], a).empty() ||
            !loadInt(p[1], b).empty() || a < 0 || a > 31 || b < 0 || b > 31)
            return ContentError{file, "", "layerMatrix.ignore[" + std::to_string(i) + "]",
                                "expected a pair of layers 0..31"};
        ignoredLayerPairs_.emplace_back(a, b);
    }
    return std::nullopt;
}

std::optional<ContentError> ContentPack::readPhysics(const Json& j, const std::string& file) {
    if (!j.contains("physics")) return std::nullopt;
    const Json& p = j["physics"];
    if (!p.is_object()) return ContentError{file, "", "physics", "expected an object"};
    for (auto it = p.begin(); it != p.end(); ++it) {
        if (it.key() != "gravity" && it.key() != "fixedStep")
            return ContentError{file, "", "physics." + it.key(), "unknown setting"};
        float& value = it.key() == "gravity" ? gravity_ : fixedStep_;
        if (std::string e = loadFloat(it.value(), value); !e.empty())
            return ContentError{file, "", "physics." + it.key(), e};
    }
    // A house falls at tens of units a second squared; a gravity far past that flings the
    // dolls to non-finite poses within a few steps, so it is refused here with the field named.
    if (!(std::fabs(gravity_) <= kMaxGravity))
        return ContentError{file, "", "physics.gravity",
                            "must lie between -" + std::to_string(int(kMaxGravity)) + " and " +
                                std::to_string(int(kMaxGravity))};
    if (!(fixedStep_ > 0.0005f && fixedStep_ <= 0.5f))
        return ContentError{file, "", "physics.fixedStep",
                            "must lie between 0.0005 and 0.5 seconds"};
    return std::nullopt;
}

void ContentPack::setFileText(const std::string& relative, std::string text) {
    if (relative.rfind(dir_ + "/templates/", 0) == 0) templateCache_.clear();
    texts_[relative] = std::move(text);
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

std::vector<std::string> ContentPack::templateNames(std::optional<ContentError>& error) const {
    const fs::path dir = fs::path(contentDir_) / dir_ / "templates";
    const std::string folder = dir_ + "/templates";
    std::error_code ec;
    fs::file_status status = fs::status(dir, ec);
    if (status.type() == fs::file_type::not_found) return {}; // a house without templates
    if (ec) error = ContentError{folder, "", "", "cannot read the folder: " + ec.message()};
    if (!ec && !fs::is_directory(status))
        error = ContentError{folder, "", "", "is not a folder of templates"};
    if (error) return {};
    std::vector<std::string> out;
    auto it = fs::recursive_directory_iterator(dir, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        fs::path name = it->path().lexically_relative(dir);
        std::error_code entry;
        it->status(entry); // a link that leads nowhere, or round in a loop
        if (entry) {
            error = ContentError{folder + "/" + name.generic_string(), "", "",
                                 "cannot read the file: " + entry.message()};
            return {};
        }
        out.push_back(name.replace_extension().generic_string());
    }
    if (ec) {
        error = ContentError{folder, "", "", "cannot read the folder: " + ec.message()};
        return {};
    }
    std::sort(out.begin(), out.end());
    return out;
}

// ---- Expanding and building -------------------------------------------------------------

// Expands templates and builds objects into a world, queuing references until every
// object of the load exists.
class ContentBuilder : public FieldLoader {
  public:
    ContentBuilder(const ContentPack& pack, World& world, bool leaveOutCopies = false)
        : pack_(pack), world_(world), leaveOutCopies_(leaveOutCopies) {}

    std::optional<ContentError> error;

    // Builds every object of a scene file, then resolves the references; on failure
    // nothing is left in the world. A load leaves out the keep-alive copies it may (see
    // leaveOut); should a reference of the scene name an object inside one, everything is
    // discarded and built again in full, with the same serials.
    bool buildScene(Json& objects, const std::string& file) {
        const uint64_t firstSerial = world_.nextObjectSerial();
        for (Json& o : objects) {
            if (!expand(o, file, nameOf(o), 1)) return discardAll();
            if (leaveOut(o)) continue;
            const size_t first = created_.size();
            if (!build(o, nullptr, file)) return discardAll();
            noteCandidate(o, first);
        }
        if (resolveAll()) return keepCopies();
        if (!reachedLeftOut_) return discardAll();
        discardAll();
        world_.rewindObjectSerials(firstSerial);
        leftOut_.clear();
        reachedLeftOut_ = false;
        deferred_.clear();
        candidates_.clear();
        for (Json& o : objects) {
            const size_t first = created_.size();
            if (!build(o, nullptr, file)) return discardAll();
            noteCandidate(o, first);
        }
        return resolveAll() ? keepCopies() : discardAll();
    }

    // A copy of a template, its references resolved; null (and error set) on failure.
    SceneObject* buildTemplate(const std::string& name) {
        const Json* t = templateJson(name, "(instantiate)", name);
        SceneObject* root = t ? build(*t, nullptr, fileOf(*t, "")) : nullptr;
        if (root && resolveAll()) return root;
        discardAll();
        return nullptr;
    }

  private:
    // ---- Expanding: templates into plain object trees, in place

    // A template's JSON, read and expanded once per pack (templates may build on templates).
    const Json* templateJson(const std::string& name, const std::string& file,
                             const std::string& objectPath) {
        if (auto it = pack_.templateCache_.find(name); it != pack_.templateCache_.end())
            return &it->second;
        if (name.empty() || name.find("..") != std::string::npos || name[0] == '/') {
            fail(file, objectPath, "template", "bad template name \"" + name + "\"");
            return nullptr;
        }
        if (templateDepth_ >= ContentPack::kMaxTemplateDepth) {
            fail(file, objectPath, "template",
                 "templates nest too deep (a template that uses itself?)");
            return nullptr;
        }
        std::string tfile = pack_.dir_ + "/templates/" + name + ".json";
        std::error_code ec;
        fs::file_status status = pack_.texts_.count(tfile)
                                     ? fs::file_status(fs::file_type::regular)
                                     : fs::status(fs::path(pack_.contentDir_) / tfile, ec);
        if (status.type() == fs::file_type::not_found) {
            fail(file, objectPath, "template", "no template \"" + name + "\" (" + tfile + ")");
            return nullptr;
        }
        if (ec) { // a name too long for the file system, a loop of links...
            fail(file, objectPath, "template",
                 "cannot read template \"" + name + "\": " + ec.message());
            return nullptr;
        }
        Json j;
        if (auto e = readJson(pack_.contentDir_, tfile, j, pack_.texts_)) {
            if (!error) error = e;
            return nullptr;
        }
        ++templateDepth_;
        offersAllowed_ = true;
        bool ok = expand(j, tfile, textOr(j, "name", name), 1) &&
                  checkOffers(j, tfile, textOr(j, "name", name));
        --templateDepth_;
        if (!ok) return nullptr;
        j[kFileKey] = tfile;
        return &(pack_.templateCache_[name] = std::move(j));
    }

    // Replaces every "template" in an object tree by the template merged with the
    // instance's own settings. Works in place: each node is visited once per expansion.
    bool expand(Json& node, const std::string& file, const std::string& objectPath, int depth) {
        if (!node.is_object()) return fail(file, objectPath, "", "expected an object");
        const bool templateObject = std::exchange(offersAllowed_, false);
        if (!templateObject && node.contains("offers"))
            return fail(file, objectPath, "offers",
                        "only a template file's object offers settings");
        const Json* t = nullptr;
        Json given = Json::object(); // the values this object gives its template's offers
        if (node.contains("template")) {
            if (!node["template"].is_string())
                return fail(file, objectPath, "template", "expected a template name");
            t = templateJson(node["template"].get<std::string>(), file, objectPath);
            if (!t) return false;
            takeOffered(node, *t, given);
        }
        if (!checkObject(node, file, objectPath)) return false;
        if (t && !applyTemplate(node, *t, given, file, objectPath)) return false;
        if (!templateObject) node.erase("offers"); // a placement's copy offers nothing more
        if (!checkComponents(node, file, objectPath)) return false;
        return expandChildren(node, file, objectPath, depth);
    }

    bool checkObject(const Json& node, const std::string& file, const std::string& objectPath) {
        for (auto it = node.begin(); it != node.end(); ++it)
            if (!kObjectKeys.count(it.key()) && it.key() != kFileKey)
                return fail(file, objectPath, it.key(), "unknown object setting");
        if (node.contains("name") && !node["name"].is_string())
            return fail(file, objectPath, "name", "expected a name (text)");
        return true;
    }

    // The object's own settings lay over the template with its offers filled in, so a
    // field the object writes itself wins over the one an offer writes.
    bool applyTemplate(Json& node, const Json& t, const Json& given, const std::string& file,
                       const std::string& objectPath) {
        Json base = t; // the one copy of this subtree
        if (!giveOffered(base, given, file, objectPath)) return false;
        if (!merge(base, std::move(node), file, objectPath)) return false;
        node = std::move(base);
        return true;
    }

    // ---- Offers: short settings a template gives its placements

    // A template's "offers" names settings that write fields deeper in the copy, so a
    // placement says {"fur": "#ffc68a"} once instead of a child and component for every
    // part. An offer lists targets, each "[Child/...]Type.field", or {"to": target,
    // "text": "... {} ..."} to write the given value into a text.
    static std::vector<const Json*> targetsOf(const Json& offer) {
        std::vector<const Json*> list;
        if (offer.is_array())
            for (const Json& t : offer)
                list.push_back(&t);
        else
            list.push_back(&offer);
        return list;
    }

    // The component JSON and field a target names inside an expanded object, or null with
    // what is missing in `why`.
    static Json* componentAt(Json& root, const std::string& target, std::string& field,
                             std::string& why) {
        size_t slash = target.rfind('/');
        size_t dot = target.find('.', slash == std::string::npos ? 0 : slash + 1);
        if (dot == std::string::npos || dot + 1 == target.size()) {
            why = "expected \"Type.field\" or \"Child/Type.field\", not \"" + target + "\"";
            return nullptr;
        }
        Json* node = &root;
        size_t from = 0;
        while (slash != std::string::npos && from <= slash) {
            size_t end = target.find('/', from);
            std::string child = target.substr(from, end - from);
            Json* next = nullptr;
            if (node->contains("children") && (*node)["children"].is_array())
                for (Json& k : (*node)["children"])
                    if (textOr(k, "name", "") == child) {
                        next = &k;
                        break;
                    }
            if (!next) {
                why = "no child \"" + child + "\" for \"" + target + "\"";
                return nullptr;
            }
            node = next;
            from = end + 1;
        }
        const std::string type = target.substr(from, dot - from);
        field = target.substr(dot + 1);
        if (node->contains("components") && (*node)["components"].is_array())
            for (Json& c : (*node)["components"])
                if (typeOf(c) == type) return &c;
        why = "no component " + type + " for \"" + target + "\"";
        return nullptr;
    }

    bool checkOffers(Json& t, const std::string& file, const std::string& objectPath) {
        if (!t.contains("offers")) return true;
        if (!t["offers"].is_object())
            return fail(file, objectPath, "offers", "expected an object of offered settings");
        for (auto it = t["offers"].begin(); it != t["offers"].end(); ++it) {
            const std::string where = "offers." + it.key();
            if (it.key().empty() || kObjectKeys.count(it.key()) || it.key() == kFileKey)
                return fail(file, objectPath, where, "an object setting cannot be offered");
            if (it.value().is_array() && it.value().empty())
                return fail(file, objectPath, where, "expected at least one target");
            for (const Json* target : targetsOf(it.value())) {
                std::string to, field, why;
                if (!targetText(*target, to, why) || !componentAt(t, to, field, why))
                    return fail(file, objectPath, where, why);
            }
        }
        return true;
    }

    static bool targetText(const Json& target, std::string& to, std::string& why) {
        if (target.is_string()) {
            to = target.get<std::string>();
            return true;
        }
        if (target.is_object() && target.size() == 2 && target.contains("to") &&
            target["to"].is_string() && target.contains("text") && target["text"].is_string() &&
            target["text"].get<std::string>().find("{}") != std::string::npos) {
            to = target["to"].get<std::string>();
            return true;
        }
        why = "expected a target \"Type.field\" or {\"to\": target, \"text\": \"... {} ...\"}";
        return false;
    }

    // Moves the settings an object gives its template's offers out of it, before its
    // own settings are checked.
    static void takeOffered(Json& node, const Json& t, Json& given) {
        if (!t.contains("offers")) return;
        for (auto it = t["offers"].begin(); it != t["offers"].end(); ++it)
            if (node.contains(it.key())) {
                given[it.key()] = std::move(node[it.key()]);
                node.erase(it.key());
            }
    }

    // Writes each given value into its targets in a copy of the expanded template; the
    // build then checks them like any written field.
    bool giveOffered(Json& node, const Json& given, const std::string& file,
                     const std::string& objectPath) {
        for (auto it = given.begin(); it != given.end(); ++it)
            for (const Json* target : targetsOf(node["offers"][it.key()])) {
                std::string to, field, why;
                targetText(*target, to, why);
                Json* component = componentAt(node, to, field, why);
                if (!component) return fail(file, objectPath, it.key(), why);
                if (!target->is_object()) {
                    (*component)[field] = it.value();
                    continue;
                }
                if (!it.value().is_string() && !it.value().is_number())
                    return fail(file, objectPath, it.key(), "expected a text or a number");
                std::string value =
                    it.value().is_string() ? it.value().get<std::string>() : it.value().dump();
                std::string text = (*target)["text"].get<std::string>();
                for (size_t at = text.find("{}"); at != std::string::npos;
                     at = text.find("{}", at + value.size()))
                    text.replace(at, 2, value);
                (*component)[field] = text;
            }
        return true;
    }

    bool checkComponents(const Json& node, const std::string& file, const std::string& objectPath) {
        if (!node.contains("components")) return true;
        if (!node["components"].is_array())
            return fail(file, objectPath, "components", "expected a list of components");
        for (const Json& c : node["components"])
            if (!isComponent(c))
                return fail(file, objectPath, "components", "every component needs a \"type\"");
        return true;
    }

    bool expandChildren(Json& node, const std::string& file, const std::string& objectPath,
                        int depth) {
        if (!node.contains("children")) return true;
        Json& kids = node["children"];
        if (!kids.is_array())
            return fail(file, objectPath, "children", "expected a list of objects");
        if (!kids.empty() && depth >= ContentPack::kMaxObjectDepth)
            return fail(file, objectPath, "children",
                        "objects nest more than " + std::to_string(ContentPack::kMaxObjectDepth) +
                            " deep");
        for (Json& c : kids)
            if (!expand(c, fileOf(c, file), objectPath + "/" + nameOf(c), depth + 1)) return false;
        return true;
    }

    // Lays an instance's settings over a template's: plain settings replace, components
    // merge field by field into the first of the same type, children merge by name.
    bool merge(Json& base, Json&& over, const std::string& file, const std::string& objectPath) {
        for (auto it = over.begin(); it != over.end(); ++it) {
            const std::string& k = it.key();
            if (k == "template" || k == kFileKey) continue;
            if (k == "components") {
                if (!mergeComponents(base, std::move(it.value()), file, objectPath)) return false;
            } else if (k == "children") {
                if (!mergeChildren(base, std::move(it.value()), file, objectPath)) return false;
            } else if (k == "offers" && base.contains("offers") && it.value().is_object()) {
                for (auto o = it.value().begin(); o != it.value().end(); ++o)
                    base["offers"][o.key()] = std::move(o.value());
            } else {
                base[k] = std::move(it.value());
            }
        }
        base[kFileKey] = file;
        return true;
    }

    bool mergeComponents(Json& base, Json&& over, const std::string& file,
                         const std::string& objectPath) {
        if (!over.is_array())
            return fail(file, objectPath, "components", "expected a list of components");
        Json& comps = base["components"];
        if (!comps.is_array()) comps = Json::array();
        std::vector<bool> used(comps.size(), false); // only the template's own take merges
        for (Json& c : over) {
            if (!isComponent(c))
                return fail(file, objectPath, "components", "every component needs a \"type\"");
            size_t i = 0;
            while (i < used.size() && (used[i] || typeOf(comps[i]) != typeOf(c)))
                ++i;
            if (i == used.size()) {
                comps.push_back(std::move(c));
                continue;
            }
            for (auto f = c.begin(); f != c.end(); ++f)
                comps[i][f.key()] = std::move(f.value());
            used[i] = true;
        }
        return true;
    }

    bool mergeChildren(Json& base, Json&& over, const std::string& file,
                       const std::string& objectPath) {
        if (!over.is_array())
            return fail(file, objectPath, "children", "expected a list of objects");
        Json& kids = base["children"];
        if (!kids.is_array()) kids = Json::array();
        for (Json& c : over) {
            if (!c.is_object())
                return fail(file, objectPath, "children", "expected a list of objects");
            std::string n = textOr(c, "name", "");
            Json* existing = nullptr;
            if (!n.empty() && !c.contains("template"))
                for (Json& k : kids)
                    if (textOr(k, "name", "") == n) {
                        existing = &k;
                        break;
                    }
            if (existing) {
                if (!merge(*existing, std::move(c), file, objectPath + "/" + n)) return false;
            } else {
                c[kFileKey] = file;
                kids.push_back(std::move(c));
            }
        }
        return true;
    }

    // ---- Building: objects and components from an expanded tree (no lifecycle yet)

    SceneObject* build(const Json& j, SceneObject* parent, const std::string& inheritedFile) {
        const std::string file = fileOf(j, inheritedFile);
        SceneObject* o = createNamed(j, parent, file);
        if (!o) return nullptr;
        const std::string path = o->path();
        if (!applyObjectSettings(*o, j, file, path)) return nullptr;
        if (j.contains("components"))
            for (const Json& c : j["components"])
                if (!addComponent(*o, c, file, path)) return nullptr;
        if (j.contains("children"))
            for (const Json& c : j["children"])
                if (!build(c, o, file)) return nullptr;
        return o;
    }

    SceneObject* createNamed(const Json& j, SceneObject* parent, const std::string& file) {
        std::string name = textOr(j, "name", "");
        if (name.empty()) {
            fail(file, parent ? parent->path() + "/?" : "?", "name", "every object needs a name");
            return nullptr;
        }
        if (name.find('/') != std::string::npos) {
            fail(file, parent ? parent->path() + "/" + name : name, "name",
                 "names may not contain '/'");
            return nullptr;
        }
        SceneObject& o = world_.createObject(name, parent);
        created_.push_back(&o);
        return &o;
    }

    // name, tag, layer, active, position, rotation, scale
    bool applyObjectSettings(SceneObject& o, const Json& j, const std::string& file,
                             const std::string& path) {
        auto bad = [&](const char* field, const std::string& msg) {
            return fail(file, path, field, msg);
        };
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) return bad("tag", "expected a string");
            o.setTag(j["tag"].get<std::string>());
        }
        if (j.contains("layer")) {
            int layer = -1;
            if (!loadInt(j["layer"], layer).empty() || layer < 0 || layer > 31)
                return bad("layer", "expected a physics layer 0..31");
            o.setLayer(layer);
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) return bad("active", "expected true or false");
            o.setActive(j["active"].get<bool>());
        }
        Vec3 p, s{1, 1, 1};
        float degrees = 0;
        const std::string outside = "lies outside +-" + std::to_string(int(kMaxTransform));
        if (j.contains("position")) {
            if (auto e = Codec<Vec3>::load(j["position"], p, *this); !e.empty())
                return bad("position", e);
            if (!withinTransform(p)) return bad("position", outside);
            o.setLocalPosition(p);
        }
        if (j.contains("rotation")) {
            if (!j["rotation"].is_number()) return bad("rotation", "expected degrees about z");
            if (auto e = loadFloat(j["rotation"], degrees); !e.empty()) return bad("rotation", e);
            if (std::fabs(degrees) > kMaxTransform) return bad("rotation", outside);
            o.setLocalRotation(degrees);
        }
        if (j.contains("scale")) {
            if (auto e = Codec<Vec3>::load(j["scale"], s, *this); !e.empty())
                return bad("scale", e);
            if (!withinTransform(s)) return bad("scale", outside);
            if (j["scale"].size() == 2) s.z = 1;
            o.setLocalScale(s);
        }
        return true;
    }

    bool addComponent(SceneObject& o, const Json& c, const std::string& file,
                      const std::string& path) {
        std::string type = typeOf(c);
        const TypeInfo* info = world_.types().find(type);
        if (!info || !info->create)
            return fail(file, path, type, "unknown behaviour or component \"" + type + "\"");
        Component& comp = info->create(o);
        void* self = info->self(comp);
        for (auto f = c.begin(); f != c.end(); ++f) {
            const std::string field = type + "." + f.key();
            if (f.key() == "type") continue;
            if (f.key() == "enabled") {
                if (!f.value().is_boolean())
                    return fail(file, path, field, "expected true or false");
                comp.setEnabled(f.value().get<bool>());
                continue;
            }
            const FieldInfo* fi = info->field(f.key());
            if (!fi) return fail(file, path, field, "unknown field of " + type);
            current_ = &o;
            currentFile_ = file;
            currentField_ = field;
            if (auto e = fi->load(self, f.value(), *this); !e.empty())
                return fail(file, path, field, e);
        }
        if (auto* s = dynamic_cast<Sortable*>(&comp);
            s && world_.sortingLayers().rankOf(s->sortingLayerName()) < 0)
            return fail(file, path, type + ".sortingLayerName",
                        "unknown sorting layer \"" + s->sortingLayerName() + "\"");
        // Half the view's height: at 0 or below nothing maps to the screen, and past any
        // house the edges anchored to the view stand where the rules see runaways.
        if (auto* cam = dynamic_cast<Camera*>(&comp);
            cam && !(cam->orthographicSize > 0 && cam->orthographicSize <= kMaxTransform))
            return fail(file, path, type + ".orthographicSize",
                        "must lie above 0 and at most " + std::to_string(int(kMaxTransform)));
        return true;
    }

    // ---- Resolving references once every object of the load exists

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
            if (!target && reachedLeftOut_) return false; // built again in full
            if (!target)
                return fail(d.file, d.objectPath, d.field, "no object at \"" + d.path + "\"");
            deferred_[i].target = target;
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
            // Left-out copies come before every object built, as they stand in the file.
            for (const LeftOut& l : leftOut_)
                if (l.name == first && (tail.empty() || hasPath(*l.object, tail))) {
                    reachedLeftOut_ = true;
                    return nullptr;
                }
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

    // Always false, for the failure it ends.
    bool discardAll() {
        // Roots first: discarding a root frees its subtree, which created_ also lists.
        std::vector<SceneObject*> roots;
        for (SceneObject* o : created_)
            if (!o->parent()) roots.push_back(o);
        created_.clear();
        for (SceneObject* r : roots)
            world_.discard(*r);
        return false;
    }

    // ---- Keep-alive copies a load leaves out

    // Whether a load may leave out this expanded top-level object: the same object was
    // built before without an error (a KeptCopy, perhaps from another scene file), only such copies
    // come before it in the file (nothing else is created before it) and none of them has its name,
    // it is active, and the instance of the singleton its first component declares lives and
    // outlasts the unload. Its creation would destroy it at once, running nothing else.
    bool leaveOut(const Json& o) {
        if (!leaveOutCopies_ || leftOut_.size() != topLevelSeen_++) return false;
        if (auto a = o.find("active"); a != o.end() && !(a->is_boolean() && a->get<bool>()))
            return false;
        const std::string name = nameOf(o);
        for (const LeftOut& l : leftOut_)
            if (l.name == name) return false;
        const TypeInfo* info = firstComponentType(o);
        if (!info || !info->keptInstance) return false;
        const Behaviour* instance = info->keptInstance();
        if (!instance || !world_.outlastsSceneUnload(*instance)) return false;
        const ContentPack::KeptCopy* k = knownCopy(o);
        if (!k) return false;
        world_.passOverLeftOut(k->objects, k->hasCamera);
        leftOut_.push_back({name, &o});
        return true;
    }

    const TypeInfo* firstComponentType(const Json& o) const {
        if (!o.contains("components") || o["components"].empty()) return nullptr;
        return world_.types().find(typeOf(o["components"][0]));
    }

    // A top-level object just built whose first component declares a keep-alive singleton:
    // a KeptCopy once the scene is built, if every reference inside it stays inside it.
    void noteCandidate(const Json& o, size_t first) {
        if (!leaveOutCopies_ || first == created_.size()) return;
        SceneObject* root = created_[first];
        const TypeInfo* info = firstComponentType(o);
        if (!info || !info->keptInstance || root->components().empty() ||
            root->components()[0]->typeName() != info->name)
            return;
        candidates_.push_back({&o, root, created_.size() - first});
    }

    // Remembers the self-contained candidates of a scene just built. Always true.
    bool keepCopies() {
        for (const Candidate& c : candidates_) {
            bool inside = true;
            for (const Deferred& d : deferred_)
                if (d.from && d.from->root() == c.root && d.target->root() != c.root)
                    inside = false;
            if (!inside || knownCopy(*c.object)) continue;
            ContentPack::KeptCopy k{*c.object, world_.sortingLayers().names(), &world_.types(),
                                    c.objects, hasCamera(*c.root)};
            auto& copies = pack_.keptCopies_;
            if (copies.size() >= ContentPack::kMaxKeptCopies) copies.erase(copies.begin());
            copies.push_back(std::move(k));
        }
        return true;
    }

    const ContentPack::KeptCopy* knownCopy(const Json& o) const {
        for (const ContentPack::KeptCopy& k : pack_.keptCopies_)
            if (k.types == &world_.types() && k.sortingLayers == world_.sortingLayers().names() &&
                sameObjects(k.object, o))
                return &k;
        return nullptr;
    }

    // Equal but for the files the parts came from, which only errors name: one copy of a
    // template placed in two scenes builds the same objects.
    static bool sameObjects(const Json& a, const Json& b) {
        if (a.is_array() != b.is_array() || a.is_object() != b.is_object()) return false;
        if (a.is_array()) {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!sameObjects(a[i], b[i])) return false;
            return true;
        }
        if (!a.is_object()) return a == b;
        size_t keys = 0;
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (it.key() == kFileKey) continue;
            ++keys;
            auto other = b.find(it.key());
            if (other == b.end() || !sameObjects(it.value(), *other)) return false;
        }
        return keys == b.size() - b.count(kFileKey);
    }

    static bool hasCamera(SceneObject& o) {
        if (o.get<Camera>()) return true;
        for (SceneObject* c : o.children())
            if (hasCamera(*c)) return true;
        return false;
    }

    // Whether a path below a left-out object names one of its objects, found as
    // SceneObject::find would find it in the copy built.
    static bool hasPath(const Json& root, std::string_view path) {
        const Json* cur = &root;
        while (!path.empty()) {
            size_t slash = path.find('/');
            std::string_view part = path.substr(0, slash);
            const Json* next = nullptr;
            if (cur->contains("children"))
                for (const Json& c : (*cur)["children"])
                    if (textOr(c, "name", "") == part) {
                        next = &c;
                        break;
                    }
            if (!next) return false;
            cur = next;
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        }
        return true;
    }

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
        SceneObject* target = nullptr; // once resolved
    };
    struct LeftOut {
        std::string name;
        const Json* object;
    };
    struct Candidate {
        const Json* object;
        SceneObject* root;
        uint64_t objects;
    };
    const ContentPack& pack_;
    World& world_;
    const bool leaveOutCopies_;
    std::vector<LeftOut> leftOut_; // in file order, before every object built
    size_t topLevelSeen_ = 0;      // top-level objects looked at by leaveOut
    bool reachedLeftOut_ = false;  // a reference named an object of a left-out copy
    std::vector<Candidate> candidates_;
    std::vector<SceneObject*> created_;
    std::vector<Deferred> deferred_;
    SceneObject* current_ = nullptr;
    std::string currentFile_, currentField_;
    int templateDepth_ = 0;
    bool offersAllowed_ = false; // set for the object of a template file, read by its expand
};

std::optional<ContentError> ContentPack::build(World& world, int index, bool leaveOutCopies) {
    auto it = scenes_.find(index);
    if (it == scenes_.end())
        return ContentError{dir_ + "/house.json", "", "scenes",
                            "no scene with index " + std::to_string(index)};
    std::string file = dir_ + "/" + it->second.file;
    Json j;
    if (auto e = readJson(contentDir_, file, j, texts_)) return e;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        return ContentError{file, "", "objects", "expected {\"objects\": [...]}"};
    for (auto k = j.begin(); k != j.end(); ++k)
        if (k.key() != "objects") return ContentError{file, "", k.key(), "unknown scene setting"};
    ContentBuilder b(*this, world, leaveOutCopies);
    if (!b.buildScene(j["objects"], file)) return b.error;
    return std::nullopt;
}

std::optional<std::string> ContentPack::buildScene(World& world, int index) {
    if (auto e = build(world, index, true)) return e->text();
    return std::nullopt;
}

SceneObject* ContentPack::instantiateTemplate(World& world, const std::string& name) {
    ContentBuilder b(*this, world);
    if (SceneObject* root = b.buildTemplate(name)) return root;
    world.log().write("Cannot create a copy of template \"" + name +
                      "\": " + (b.error ? b.error->text() : "unknown"));
    return nullptr;
}

// ---- Assets named by content ------------------------------------------------------------

namespace {

// The fields that name an asset, by component type.
struct AssetField {
    const char* type;
    const char* field;
    AssetUse::Kind kind;
};
constexpr AssetField kAssetFields[] = {{"SpriteRenderer", "sprite", AssetUse::Kind::Sprite},
                                       {"Image", "sprite", AssetUse::Kind::Sprite},
                                       {"AudioSource", "clip", AssetUse::Kind::Sound}};

// An animator's sprite keys: clips[i].curves[j].keys[k].sprite.
void collectAnimationSprites(const Json& animator, const AssetUse& where,
                             std::vector<AssetUse>& out) {
    auto list = [](const Json& j, const char* key) -> const Json& {
        static const Json none = Json::array();
        return j.is_object() && j.contains(key) && j[key].is_array() ? j[key] : none;
    };
    const Json& clips = list(animator, "clips");
    for (size_t i = 0; i < clips.size(); ++i) {
        const Json& curves = list(clips[i], "curves");
        for (size_t c = 0; c < curves.size(); ++c) {
            const Json& keys = list(curves[c], "keys");
            for (size_t k = 0; k < keys.size(); ++k) {
                std::string sprite = textOr(keys[k], "sprite", "");
                if (sprite.empty()) continue;
                AssetUse u = where;
                u.name = sprite;
                u.field = "Animator.clips[" + std::to_string(i) + "].curves[" + std::to_string(c) +
                          "].keys[" + std::to_string(k) + "].sprite";
                out.push_back(std::move(u));
            }
        }
    }
}

// The assets an object tree of one file names (its depth is bounded by the file's).
void collectAssets(const Json& object, const std::string& file, const std::string& path,
                   std::vector<AssetUse>& out) {
    if (!object.is_object()) return;
    const Json none = Json::array();
    const Json& comps = object.contains("components") ? object["components"] : none;
    for (const Json& c : comps.is_array() ? comps : none) {
        std::string type = typeOf(c);
        for (const AssetField& a : kAssetFields) {
            std::string name = type == a.type ? textOr(c, a.field, "") : "";
            if (!name.empty()) out.push_back({a.kind, name, file, path, type + "." + a.field});
        }
        if (type == "Animator")
            collectAnimationSprites(c, {AssetUse::Kind::Sprite, "", file, path, ""}, out);
    }
    const Json& kids = object.contains("children") ? object["children"] : none;
    for (const Json& k : kids.is_array() ? kids : none)
        collectAssets(k, file, path + "/" + nameOf(k), out);
}

} // namespace

std::vector<AssetUse> ContentPack::assetUses(std::optional<ContentError>& error) const {
    std::vector<AssetUse> uses;
    auto collectFile = [&](const std::string& file, bool scene) {
        Json j;
        if ((error = readJson(contentDir_, file, j, texts_))) return false;
        if (!scene)
            collectAssets(j, file, nameOf(j), uses);
        else if (j.is_object() && j.contains("objects") && j["objects"].is_array())
            for (const Json& o : j["objects"])
                collectAssets(o, file, nameOf(o), uses);
        return true;
    };
    for (auto& [i, s] : scenes_)
        if (!collectFile(dir_ + "/" + s.file, true)) return {};
    std::vector<std::string> templates = templateNames(error);
    if (error) return {};
    for (const std::string& t : templates)
        if (!collectFile(dir_ + "/templates/" + t + ".json", false)) return {};
    return uses;
}

std::vector<std::string> ContentPack::spriteNames(std::optional<ContentError>& error) const {
    std::set<std::string> names;
    for (const AssetUse& u : assetUses(error))
        if (u.kind == AssetUse::Kind::Sprite) names.insert(u.name);
    return {names.begin(), names.end()};
}

} // namespace paw
