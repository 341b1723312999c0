// Content packs: a themed house's build list, settings, scenes and templates, all JSON.
// See docs/content.md for the format.
//
// Loading checks everything before anything reaches the world: bad JSON, an unknown
// behaviour or field, a wrong type, a reference that does not resolve. The first problem
// stops the load with one message naming the file, the object path and the field.
#pragma once

#include "World.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace paw {

struct ContentError {
    std::string file;       // relative to the content folder
    std::string objectPath; // "" when the problem is not inside an object
    std::string field;      // "Doll_Controller.dollID", "position"...
    std::string message;
    std::string text() const;
};

class ContentPack : public SceneSource {
  public:
    // Opens <contentDir>/houses/<house>/house.json; an empty house name takes the first
    // house listed in <contentDir>/houses.json.
    static std::optional<ContentError> open(const std::string& contentDir, const std::string& house,
                                            ContentPack& out);
    // The houses listed in <contentDir>/houses.json.
    static std::vector<std::string> houseNames(const std::string& contentDir,
                                               std::optional<ContentError>& error);

    // Applies the house's settings (sorting layers, layer matrix, gravity, fixed step).
    void applySettings(World& world) const;

    int sceneCount() const override { return static_cast<int>(scenes_.size()); }
    std::string sceneName(int index) const override;
    int sceneIndex(const std::string& name) const override;
    std::optional<std::string> buildScene(World& world, int index) override;
    SceneObject* instantiateTemplate(World& world, const std::string& name) override;
    std::string houseName() const override { return name_; }

    // Builds a scene like buildScene, but reports the structured error.
    std::optional<ContentError> build(World& world, int index);
    // Build-list indexes, in order.
    std::vector<int> sceneIndexes() const;
    const std::string& startScene() const { return startScene_; }
    const std::string& directory() const { return dir_; }
    const std::string& contentDirectory() const { return contentDir_; }
    // Every template name the house's templates folder holds.
    std::vector<std::string> templateNames() const;
    // Every sprite name used by a scene or template (for checking that the art exists).
    std::vector<std::string> spriteNames(std::optional<ContentError>& error) const;

  private:
    struct SceneEntry {
        std::string name, file;
    };
    std::string contentDir_, dir_, name_, startScene_;
    std::map<int, SceneEntry> scenes_;
    std::vector<std::string> sortingLayers_;
    std::vector<std::pair<int, int>> ignoredLayerPairs_;
    float gravity_ = -30, fixedStep_ = 0.02f;
    mutable std::map<std::string, Json> templateCache_;
    friend class ContentBuilder;
};

} // namespace paw
