#include "Rendering.h"

#include "World.h"

#include <algorithm>

namespace paw {

SortingLayers::SortingLayers() {
    setLayers({"Default"});
}

void SortingLayers::setLayers(std::vector<std::string> names) {
    if (std::find(names.begin(), names.end(), "Default") == names.end())
        names.insert(names.begin(), "Default");
    names_ = std::move(names);
    ranks_.clear();
    for (size_t i = 0; i < names_.size(); ++i)
        ranks_[names_[i]] = static_cast<int>(i);
}

int SortingLayers::rankOf(const std::string& name) const {
    auto it = ranks_.find(name);
    return it == ranks_.end() ? -1 : it->second;
}

void Sortable::setSortingLayerName(const std::string& name) {
    layerName_ = name;
    const SortingLayers& layers = world().sortingLayers();
    int rank = layers.rankOf(name);
    if (rank < 0) {
        world().log().writeOnce("sorting-layer:" + name, "Unknown sorting layer \"" + name + "\"");
        rank = layers.defaultRank();
    }
    layerRank_ = rank;
}

const Sortable* drawSortableOf(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* g = o->get<SortingGroup>(); g && g->enabled()) return g;
    return object.get<SpriteRenderer>();
}

SortKey sortKeyOf(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* g = o->get<SortingGroup>(); g && g->enabled())
            return {g->sortingLayerRank(), g->sortingOrder, o->position().z};
    if (auto* r = object.get<SpriteRenderer>())
        return {r->sortingLayerRank(), r->sortingOrder, object.position().z};
    return {object.world().sortingLayers().defaultRank(), 0, object.position().z};
}

namespace {

// A node of the draw tree: a sprite, or a sorting group with its members.
struct DrawNode {
    SortKey key;
    uint64_t serial;
    const SpriteRenderer* sprite = nullptr;
    Pose pose;
    std::vector<DrawNode> members;
};

bool drawnBefore(const DrawNode& a, const DrawNode& b) {
    if (SortKey::inFront(b.key, a.key)) return true;
    if (SortKey::inFront(a.key, b.key)) return false;
    return a.serial < b.serial;
}

void collect(const SceneObject& o, std::vector<DrawNode>& into) {
    if (!o.activeInHierarchy() || o.destroyed()) return;
    std::vector<DrawNode>* target = &into;
    auto* group = o.get<SortingGroup>();
    if (group && group->enabled()) {
        DrawNode g;
        g.key = {group->sortingLayerRank(), group->sortingOrder, o.position().z};
        g.serial = o.id();
        into.push_back(std::move(g));
        target = &into.back().members;
    }
    if (auto* r = o.get<SpriteRenderer>(); r && r->enabled()) {
        DrawNode n;
        n.pose = o.worldPose();
        n.key = {r->sortingLayerRank(), r->sortingOrder, n.pose.position.z};
        n.serial = o.id();
        n.sprite = r;
        target->push_back(std::move(n));
    }
    for (const SceneObject* c : o.children())
        collect(*c, *target);
}

void flatten(std::vector<DrawNode>& nodes, std::vector<DrawItem>& out) {
    std::sort(nodes.begin(), nodes.end(), drawnBefore);
    for (DrawNode& n : nodes) {
        if (n.sprite)
            out.push_back({n.sprite, n.pose});
        else
            flatten(n.members, out);
    }
}

} // namespace

std::vector<DrawItem> buildDrawList(const World& world) {
    std::vector<DrawNode> top;
    for (const SceneObject* r : world.roots())
        collect(*r, top);
    std::vector<DrawItem> out;
    flatten(top, out);
    return out;
}

} // namespace paw
