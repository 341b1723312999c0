// Content packs: a themed house's build list, settings, scenes and templates, all JSON.
// See docs/content.md for the format.
//
// Problem: turn files that a person wrote into objects in a world or, when anything in
// them is wrong, into one message naming the file, the object path and the field, with
// the world left as it was. Content is input like any other: any shape, any size, any
// number, any file name; nothing in it may crash the loader.
//
// Assumptions:
// - A file nests at most kMaxJsonDepth JSON levels, and an object tree with its templates
//   expanded is at most kMaxObjectDepth objects deep; deeper content is an error, so every
//   recursive step below is bounded. Templates build on templates at most
//   kMaxTemplateDepth deep, which also catches a template that uses itself.
// - Every number fits the field it sets: a whole number an int, any number a float.
// - References name objects by path and are resolved after every object of the load
//   exists, so the order of the objects in a file does not matter.
//
// Algorithm, for a scene (and for a copy of a template made during play):
//   1. read: parse the file; check its nesting depth and that it uses no loader key;
//   2. expand: replace each "template" by a copy of the expanded template with the
//      instance's settings merged over it, in place, so a subtree is copied once (the
//      template's copy) and never once per level it sits below;
//   3. build: create the objects and components, set fields through reflection, and
//      queue every reference;
//   4. resolve: assign the queued references (which may queue more: binding arguments);
//   5. on the first error, discard everything built so far and report that error.
//
// Data: the template cache (each template read and expanded once per pack, its nodes
// marked with the file they came from under the loader's own key "__file"), and the
// queue of deferred references (object, path, field, and the assignment to run).
#pragma once

#include "World.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace paw {

struct ContentError {
    std::string file;       // relative to the content folder (the folder itself if unusable)
    std::string objectPath; // "" when the problem is not inside an object
    std::string field;      // "Doll_Controller.dollID", "position"...
    std::string message;
    std::string text() const;
};

// A sprite or sound that content names, and where.
struct AssetUse {
    enum class Kind { Sprite, Sound };
    Kind kind;
    std::string name;                    // "cat_head", "squeak"
    std::string file, objectPath, field; // as in ContentError
};

class ContentPack : public SceneSource {
  public:
    static constexpr int kMaxJsonDepth = 256;    // JSON levels in one file
    static constexpr int kMaxObjectDepth = 64;   // objects in objects, templates expanded
    static constexpr int kMaxTemplateDepth = 16; // templates built on templates
    static constexpr int kMaxSceneIndex = 999999;

    // Opens <contentDir>/houses/<house>/house.json; an empty house name takes the first
    // house listed in <contentDir>/houses.json.
    static std::optional<ContentError> open(const std::string& contentDir, const std::string& house,
                                            ContentPack& out);
    // The houses listed in <contentDir>/houses.json.
    static std::vector<std::string> houseNames(const std::string& contentDir,
                                               std::optional<ContentError>& error);

    // Text read in place of a file of the content folder (a path relative to it, as
    // "houses/small/scenes/room.json"), so content can be fed without writing files: texts
    // given to a pack before open() are read by it (house.json among them). Giving a
    // template's text forgets every template read so far, as any of them may build on it.
    using FileTexts = std::map<std::string, std::string>;
    void setFileText(const std::string& relative, std::string text);

    // Applies the house's settings (sorting layers, layer matrix, gravity, fixed step).
    void applySettings(World& world) const;

    int sceneCount() const override { return static_cast<int>(scenes_.size()); }
    std::string sceneName(int index) const override;
    int sceneIndex(const std::string& name) const override;
    std::optional<std::string> buildScene(World& world, int index) override;
    SceneObject* instantiateTemplate(World& world, const std::string& name) override;
    std::string houseName() const override { return name_; }

    // Builds a scene like buildScene, but reports the structured error. Unlike buildScene,
    // it builds every object of the file: buildScene, which builds for a load, leaves out a
    // top-level keep-alive copy whose creation would only destroy it (see KeptCopy).
    std::optional<ContentError> build(World& world, int index) {
        return build(world, index, false);
    }
    // Build-list indexes, in order.
    std::vector<int> sceneIndexes() const;
    // The scene file of a build index, relative to the content folder ("" if none).
    std::string sceneFile(int index) const {
        auto it = scenes_.find(index);
        return it == scenes_.end() ? std::string{} : dir_ + "/" + it->second.file;
    }
    const std::string& startScene() const { return startScene_; }
    const std::string& directory() const { return dir_; }
    const std::string& contentDirectory() const { return contentDir_; }
    // Every template name the house's templates folder holds (none if there is no such
    // folder); an error if the folder or an entry in it cannot be read.
    std::vector<std::string> templateNames(std::optional<ContentError>& error) const;
    // Every sprite and sound named by a scene or template, in file order.
    std::vector<AssetUse> assetUses(std::optional<ContentError>& error) const;
    // The distinct sprite names of assetUses (for checking that the art exists).
    std::vector<std::string> spriteNames(std::optional<ContentError>& error) const;

  private:
    struct SceneEntry {
        std::string name, file;
    };
    // A top-level object of a scene, templates expanded, that a load built in full without
    // an error: it is a keep-alive singleton's copy (its first component declares one),
    // and every reference inside it named an object inside it. While that singleton's
    // instance lives, a load of the same object (equal JSON but for the files its parts
    // came from, in a world with the same sorting layers and types) leaves it out, as its
    // creation would only destroy it.
    struct KeptCopy {
        Json object;
        std::vector<std::string> sortingLayers;
        const TypeRegistry* types = nullptr;
        uint64_t objects = 0; // in its tree
        bool hasCamera = false;
    };
    static constexpr size_t kMaxKeptCopies = 8; // the oldest is forgotten beyond this
    std::optional<ContentError> build(World& world, int index, bool leaveOutCopies);
    // The steps of open(), one per setting of house.json.
    std::optional<ContentError> readBuildList(const Json& house, const std::string& file);
    std::optional<ContentError> readStartScene(const Json& house, const std::string& file);
    std::optional<ContentError> readSortingLayers(const Json& house, const std::string& file);
    std::optional<ContentError> readLayerMatrix(const Json& house, const std::string& file);
    std::optional<ContentError> readPhysics(const Json& house, const std::string& file);

    std::string contentDir_, dir_, name_, startScene_;
    std::map<int, SceneEntry> scenes_;
    std::vector<std::string> sortingLayers_;
    std::vector<std::pair<int, int>> ignoredLayerPairs_;
    float gravity_ = -30, fixedStep_ = 0.02f;
    mutable std::map<std::string, Json> templateCache_;
    mutable std::vector<KeptCopy> keptCopies_;
    FileTexts texts_;
    friend class ContentBuilder;
};

} // namespace paw
