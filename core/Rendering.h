// What is drawn and in which order; the front-end turns the draw list into pixels.
//
// Order: sorting layers in the order the content lists them, then order in layer, then
// depth (more negative z in front, drawn later). A sorting group draws its whole subtree
// as one unit at the group's own layer, order and depth; inside the group the same rules
// order its members.
#pragma once

#include "Object.h"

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
    const std::string& sortingLayerName() const { return layerName_; }
    // Unknown names are logged once and draw in "Default".
    void setSortingLayerName(const std::string& name);
    int sortingLayerRank() const { return layerRank_; }
    int sortingOrder = 0;

  private:
    std::string layerName_ = "Default";
    int layerRank_ = 0;
};

enum class SpriteShape { None, Rect, RoundRect, Ellipse };
std::span<const char* const> enumNames(SpriteShape*);

class SpriteRenderer : public Sortable {
    PAW_COMPONENT(SpriteRenderer)
  public:
    std::string sprite; // art asset name ("cat_head"), empty for a plain shape
    Vec2 size{0, 0};    // world units; 0 takes the art's own size
    Color color;
    bool flipX = false, flipY = false;
    SpriteShape shape = SpriteShape::None; // drawn when there is no sprite
};

class SortingGroup : public Sortable {
    PAW_COMPONENT(SortingGroup)
};

class Camera : public Component {
    PAW_COMPONENT(Camera)
  public:
    float orthographicSize = 7.0f; // half the view's height in world units
    Color backgroundColor{0.7f, 0.85f, 0.95f, 1};
};

// Where an object draws: its nearest sorting group, else its own sprite renderer, else
// "Default" order 0; depth is the world z of whichever decides.
struct SortKey {
    int layerRank = 0;
    int order = 0;
    float z = 0;
    // True when a is drawn in front of b.
    static bool inFront(const SortKey& a, const SortKey& b) {
        if (a.layerRank != b.layerRank) return a.layerRank > b.layerRank;
        if (a.order != b.order) return a.order > b.order;
        return a.z < b.z;
    }
};
SortKey sortKeyOf(const SceneObject& object);
// The sorting layer name and order an object draws with (for the state dump), if any.
const Sortable* drawSortableOf(const SceneObject& object);

struct DrawItem {
    const SpriteRenderer* renderer;
    Pose pose; // world pose of the renderer's object
};

// Every enabled sprite on an active object, back to front.
std::vector<DrawItem> buildDrawList(const World& world);

} // namespace paw
