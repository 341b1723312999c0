// What is drawn and in which order; the front-end turns the draw list into pixels.
//
// Order: sorting layers in the order the content lists them, then order in layer, then
// depth (more negative z in front, drawn later). A sorting group draws its whole subtree
// as one unit at the group's own layer, order and depth; inside the group the same rules
// order its members. The pick orders colliders by the same keys (drawPathOf).
#pragma once

#include "Object.h"
#include "Watched.h"

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace paw {

class SortingLayers {
  public:
    SortingLayers();
    // Replaces the layer list; "Default" is added at the front if the list lacks it.
    void setLayers(std::vector<std::string> names);
    const std::vector<std::string>& names() const { return names_; }
    // The layer's rank in draw order, or -1 if unknown.
    int rankOf(const std::string& name) const;
    int defaultRank() const { return rankOf("Default"); }

  private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, int> ranks_;
};

// Something that takes part in sorting: a sprite renderer or a sorting group.
class Sortable : public Component {
  public:
    // Watched: a write tells the draw list, which otherwise never reads a sprite at rest.
    Watched<int, Sortable> sortingOrder{this, 0};
    const std::string& sortingLayerName() const { return layerName_; }
    // Unknown names are logged once and draw in "Default".
    void setSortingLayerName(const std::string& name);
    int sortingLayerRank() const { return layerRank_; }

  private:
    template <class, class> friend class Watched;
    void watchedFieldChanged(const void* field);
    int layerRank_ = 0;
    std::string layerName_ = "Default";
};

enum class SpriteShape { None, Rect, RoundRect, Ellipse };
std::span<const char* const> enumNames(SpriteShape*);

class SpriteRenderer : public Sortable {
    PAW_COMPONENT(SpriteRenderer)
  public:
    const SpriteRenderer* asSpriteRenderer() const override { return this; }
    std::string sprite; // art asset name ("cat_head"), empty for a plain shape
    Vec2 size{0, 0};    // world units; 0 takes the art's own size
    Color color;
    bool flipX = false, flipY = false;
    SpriteShape shape = SpriteShape::None; // drawn when there is no sprite
};

class SortingGroup : public Sortable {
    PAW_COMPONENT(SortingGroup)
  public:
    const SortingGroup* asSortingGroup() const override { return this; }
};

class Camera : public Component {
    PAW_COMPONENT(Camera)
  public:
    float orthographicSize = 7.0f; // half the view's height in world units
    Color backgroundColor{0.7f, 0.85f, 0.95f, 1};
};

// Where one node of the draw tree (a sorting group or a sprite) sits among its siblings:
// its layer, order and depth, and its object's serial, by which equals keep creation order.
struct SortKey {
    int layerRank = 0;
    int order = 0;
    float z = 0;
    uint64_t serial = 0;
    // True when a is drawn before (behind) b among siblings.
    static bool drawnBefore(const SortKey& a, const SortKey& b) {
        if (a.layerRank != b.layerRank) return a.layerRank < b.layerRank;
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        return a.serial < b.serial;
    }
    bool operator==(const SortKey&) const = default;
};
// The key of a sorting group or sprite renderer whose object's world depth is z. The draw
// list and the pick both take their keys from here.
SortKey sortKeyOf(const Sortable& s, float z);

// Where an object draws, as the draw tree sees it: the keys of the enabled sorting groups
// around it, outermost first, then its own sprite renderer's. An object with neither draws
// as "Default" order 0 at its own depth.
std::vector<SortKey> drawPathOf(const SceneObject& object);
// True when the object with path a is drawn in front of the one with path b: the first
// level where they differ decides. An object that draws nothing of its own inside a group
// (a path that is the start of the other) counts as behind that group's members.
bool drawnInFront(const std::vector<SortKey>& a, const std::vector<SortKey>& b);

// The sorting layer name and order an object draws with (for the state dump), if any.
const Sortable* drawSortableOf(const SceneObject& object);

struct DrawItem {
    const SpriteRenderer* renderer;
    Pose pose; // world pose of the renderer's object
};

// Every enabled sprite on an active object, back to front. The tree of what draws and
// each listed object's pose, key and place in the list are kept from call to call (per
// thread); a call reads only the objects the world noted as changed since the last one
// (World::takeDrawChanges) and their subtrees, and lists the tree again only when the
// world's layout changed, a listed object has a new parent, or the world's notes went to
// another thread's list.
std::vector<DrawItem> buildDrawList(const World& world);
// The same into a list the caller keeps, so a steady frame allocates nothing.
void buildDrawList(const World& world, std::vector<DrawItem>& out);

} // namespace paw
