#include "Rendering.h"

#include "World.h"

#include <algorithm>
#include <bit>
#include <cstdint>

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
        if (const SortingGroup* g = o->sortingGroup(); g && g->enabled()) return g;
    return object.spriteRenderer();
}

SortKey sortKeyOf(const Sortable& s, float z) {
    return {s.sortingLayerRank(), s.sortingOrder, z, s.object().id()};
}

std::vector<SortKey> drawPathOf(const SceneObject& object) {
    std::vector<SortKey> path;
    for (const SceneObject* o = &object; o; o = o->parent())
        if (const SortingGroup* g = o->sortingGroup(); g && g->enabled())
            path.push_back(sortKeyOf(*g, o->position().z));
    std::reverse(path.begin(), path.end());
    if (const SpriteRenderer* r = object.spriteRenderer())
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

// The draw tree, flat. Every node (a sprite or an enabled sorting group) names the group it
// sits in (0: the top; a group node's members sit in the group it names). One sort by
// (group, key) puts each group's members together, in draw order; writing the top's members
// out, each group's members in its place, gives the list back to front. Keys are unique
// among siblings (an object is one node in its group), so the order does not depend on the
// walk. The key is packed into three words that compare as SortKey::drawnBefore does.
struct FlatNode {
    static constexpr uint32_t kGroup = 0x80000000u;
    uint64_t groupAndLayer; // the group it sits in, then its layer rank
    uint64_t orderAndDepth; // order in layer, then depth (greater z first)
    uint64_t serial;
    uint32_t
        ref; // a sprite node: its index among the sprites; a group: kGroup | its members' group
    uint32_t walk; // its place in the walk
    uint32_t group() const { return static_cast<uint32_t>(groupAndLayer >> 32); }
    bool operator<(const FlatNode& o) const {
        if (groupAndLayer != o.groupAndLayer) return groupAndLayer < o.groupAndLayer;
        if (orderAndDepth != o.orderAndDepth) return orderAndDepth < o.orderAndDepth;
        return serial < o.serial;
    }
};

// An int as an unsigned number of the same order.
uint32_t ordered(int v) {
    return static_cast<uint32_t>(v) ^ 0x80000000u;
}

// A depth as an unsigned number that is smaller the greater the depth (-0 and 0 alike).
uint32_t depthFirstDeepest(float z) {
    const uint32_t bits = std::bit_cast<uint32_t>(z == 0 ? 0.0f : z);
    const uint32_t ascending = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

FlatNode flatNode(uint32_t group, const SortKey& k, uint32_t ref, size_t walk) {
    return {uint64_t{group} << 32 | ordered(k.layerRank),
            uint64_t{ordered(k.order)} << 32 | depthFirstDeepest(k.z), k.serial, ref,
            static_cast<uint32_t>(walk)};
}

struct WalkEntry {
    const SceneObject* object;
    Pose parentPose;
    bool hasParent;
    uint32_t group;
};

struct Cursor {
    uint32_t next, end;
};

// Kept from call to call, so a steady frame allocates only its result.
struct DrawScratch {
    std::vector<FlatNode> nodes, sorted;
    std::vector<uint32_t> lastOrder; // the walk places of the last sorted nodes
    std::vector<DrawItem> sprites;
    std::vector<uint32_t> firstMember; // by group: where its members start among the nodes
    std::vector<WalkEntry> stack;
    std::vector<Cursor> open;
    uint32_t groups = 1;
};

// The world pose is passed down, so each object's pose costs one step from its parent's.
Pose poseUnder(const SceneObject& o, const Pose& parentPose, bool hasParent) {
    Pose local{o.localPosition(), o.localRotation(), o.localScale()};
    if (!hasParent) return local;
    Pose pose;
    pose.position = parentPose.apply(local.position);
    pose.rotation = parentPose.rotation + local.rotation;
    pose.scale = {parentPose.scale.x * local.scale.x, parentPose.scale.y * local.scale.y,
                  parentPose.scale.z * local.scale.z};
    return pose;
}

// One object of the walk: its group and sprite become nodes, its children are walked next.
void visit(const WalkEntry& e, DrawScratch& d) {
    const SceneObject& o = *e.object;
    if (!o.activeInHierarchy() || o.destroyed()) return;
    const Pose pose = poseUnder(o, e.parentPose, e.hasParent);
    uint32_t group = e.group;
    if (const SortingGroup* g = o.sortingGroup(); g && g->enabled()) {
        d.nodes.push_back(flatNode(group, sortKeyOf(*g, pose.position.z),
                                   FlatNode::kGroup | d.groups, d.nodes.size()));
        group = d.groups++;
    }
    if (const SpriteRenderer* s = o.spriteRenderer(); s && s->enabled()) {
        d.nodes.push_back(flatNode(group, sortKeyOf(*s, pose.position.z),
                                   static_cast<uint32_t>(d.sprites.size()), d.nodes.size()));
        d.sprites.push_back({s, pose});
    }
    for (const SceneObject* c : o.children())
        d.stack.push_back({c, pose, true, group});
}

// Every active object's enabled group and enabled sprite as nodes: each top-level object's
// subtree depth first, without recursion. The walk waits on memory, not arithmetic: the
// objects some places on in creation order, and then their sprites, are asked for early
// (written out here: GCC 12 dropped them from a helper function that did nothing
// else).
void collect(const World& world, DrawScratch& d) {
    constexpr size_t kObjectAhead = 32, kSpriteAhead = 16;
    const std::vector<SceneObject*>& order = world.creationOrder();
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + kObjectAhead < order.size()) {
            const char* ahead = reinterpret_cast<const char*>(order[i + kObjectAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        if (i + kSpriteAhead < order.size())
            __builtin_prefetch(order[i + kSpriteAhead]->spriteRenderer());
        if (order[i]->parent()) continue;
        d.stack.push_back({order[i], Pose{}, false, 0});
        while (!d.stack.empty()) {
            const WalkEntry e = d.stack.back();
            d.stack.pop_back();
            visit(e, d);
        }
    }
}

// Most frames draw in the last one's order, so that order is tried first and kept when the
// nodes come out sorted in it: the keys are unique, so only one order is sorted.
void sortNodes(DrawScratch& d) {
    const size_t n = d.nodes.size();
    if (d.lastOrder.size() == n) {
        d.sorted.resize(n);
        for (size_t i = 0; i < n; ++i)
            d.sorted[i] = d.nodes[d.lastOrder[i]];
        if (std::is_sorted(d.sorted.begin(), d.sorted.end())) return;
    } else {
        d.sorted = d.nodes;
    }
    std::sort(d.sorted.begin(), d.sorted.end());
    d.lastOrder.resize(n);
    for (size_t i = 0; i < n; ++i)
        d.lastOrder[i] = d.sorted[i].walk;
}

// Where each group's members start among the sorted nodes.
void indexGroups(DrawScratch& d) {
    d.firstMember.assign(d.groups + 1, 0);
    for (const FlatNode& n : d.nodes)
        ++d.firstMember[n.group() + 1];
    for (uint32_t g = 0; g < d.groups; ++g)
        d.firstMember[g + 1] += d.firstMember[g];
}

// Writes the top's members back to front, a member group's own members in its place.
void flatten(DrawScratch& d, std::vector<DrawItem>& out) {
    d.open.push_back({d.firstMember[0], d.firstMember[1]});
    while (!d.open.empty()) {
        Cursor& c = d.open.back();
        if (c.next == c.end) {
            d.open.pop_back();
            continue;
        }
        const FlatNode& n = d.sorted[c.next++];
        if (!(n.ref & FlatNode::kGroup)) {
            out.push_back(d.sprites[n.ref]);
            continue;
        }
        const uint32_t members = n.ref & ~FlatNode::kGroup;
        d.open.push_back({d.firstMember[members], d.firstMember[members + 1]});
    }
}

} // namespace

std::vector<DrawItem> buildDrawList(const World& world) {
    thread_local DrawScratch d;
    d.nodes.clear();
    d.sprites.clear();
    d.groups = 1;
    collect(world, d);
    sortNodes(d);
    indexGroups(d);
    std::vector<DrawItem> out;
    out.reserve(d.sprites.size());
    flatten(d, out);
    return out;
}

} // namespace paw
