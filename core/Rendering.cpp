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

SortKey sortKeyOf(const Sortable& s, float z) {
    return {s.sortingLayerRank(), s.sortingOrder, z, s.object().id()};
}

std::vector<SortKey> drawPathOf(const SceneObject& object) {
    std::vector<SortKey> path;
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* g = o->get<SortingGroup>(); g && g->enabled())
            path.push_back(sortKeyOf(*g, o->position().z));
    std::reverse(path.begin(), path.end());
    if (auto* r = object.get<SpriteRenderer>())
        path.push_back(sortKeyOf(*r, object.position().z));
    else if (path.empty())
        path.push_back(
            {object.world().sortingLayers().defaultRank(), 0, object.position().z, object.id()});
    return path;
}

bool drawnInFront(const std::vector<SortKey>& a, const std::vector<SortKey>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!(a[i] == b[i])) return SortKey::drawnBefore(b[i], a[i]);
    return a.size() > b.size();
}

namespace {

// A node of the draw tree: a sprite, or a sorting group with its members.
struct DrawNode {
    SortKey key;
    const SpriteRenderer* sprite = nullptr;
    Pose pose;
    std::vector<DrawNode> members;
};

bool drawnBefore(const DrawNode& a, const DrawNode& b) {
    return SortKey::drawnBefore(a.key, b.key);
}

void collect(const SceneObject& o, std::vector<DrawNode>& into) {
    if (!o.activeInHierarchy() || o.destroyed()) return;
    std::vector<DrawNode>* target = &into;
    auto* group = o.get<SortingGroup>();
    if (group && group->enabled()) {
        DrawNode g;
        g.key = sortKeyOf(*group, o.position().z);
        into.push_back(std::move(g));
        target = &into.back().members;
    }
    if (auto* r = o.get<SpriteRenderer>(); r && r->enabled()) {
        DrawNode n;
        n.pose = o.worldPose();
        n.key = sortKeyOf(*r, n.pose.position.z);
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
