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

// The object's enabled sorting group and its sprite renderer, in one look at its parts.
void drawPartsOf(const SceneObject& o, const SortingGroup*& group, const SpriteRenderer*& sprite) {
    group = nullptr;
    sprite = nullptr;
    bool groupSeen = false; // the first group decides, enabled or not
    for (const auto& c : o.components()) {
        if (!groupSeen)
            if (const SortingGroup* g = c->asSortingGroup()) {
                groupSeen = true;
                if (g->enabled()) group = g;
                continue;
            }
        if (!sprite) sprite = c->asSpriteRenderer();
    }
}

// The world pose is passed down, so each object's pose costs one step from its parent's.
void collect(const SceneObject& o, const Pose& parentPose, bool hasParent,
             std::vector<DrawNode>& into) {
    if (!o.activeInHierarchy() || o.destroyed()) return;
    Pose local{o.localPosition(), o.localRotation(), o.localScale()};
    Pose pose = local;
    if (hasParent) {
        pose.position = parentPose.apply(local.position);
        pose.rotation = parentPose.rotation + local.rotation;
        pose.scale = {parentPose.scale.x * local.scale.x, parentPose.scale.y * local.scale.y,
                      parentPose.scale.z * local.scale.z};
    }
    const SortingGroup* group;
    const SpriteRenderer* sprite;
    drawPartsOf(o, group, sprite);
    std::vector<DrawNode>* target = &into;
    if (group) {
        DrawNode g;
        g.key = sortKeyOf(*group, pose.position.z);
        into.push_back(std::move(g));
        target = &into.back().members;
    }
    if (sprite && sprite->enabled()) {
        DrawNode n;
        n.pose = pose;
        n.key = sortKeyOf(*sprite, pose.position.z);
        n.sprite = sprite;
        target->push_back(std::move(n));
    }
    for (const SceneObject* c : o.children())
        collect(*c, pose, true, *target);
}

// Sorts compact (key, index) entries (the nodes themselves are not moved), then writes the
// sprites back to front.
void flatten(const std::vector<DrawNode>& nodes, std::vector<DrawItem>& out) {
    struct Entry {
        SortKey key;
        uint32_t index;
    };
    std::vector<Entry> order(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        order[i] = {nodes[i].key, static_cast<uint32_t>(i)};
    std::sort(order.begin(), order.end(),
              [](const Entry& a, const Entry& b) { return SortKey::drawnBefore(a.key, b.key); });
    for (const Entry& e : order) {
        const DrawNode& n = nodes[e.index];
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
        collect(*r, Pose{}, false, top);
    std::vector<DrawItem> out;
    out.reserve(top.size());
    flatten(top, out);
    return out;
}

} // namespace paw
