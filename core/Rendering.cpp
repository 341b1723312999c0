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
    bool operator==(const FlatNode&) const = default;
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

// An object of the draw tree as last seen: the objects that draw (a sprite renderer or a
// sorting group) and those above them, parents before children. Objects that neither draw
// nor hold one that does are left out. The list holds while the world's layout version
// does and no listed object has a new parent; the rest (activity, poses, keys, enabled
// parts) is read afresh every frame.
struct TreeNode {
    static constexpr uint32_t kNone = 0xffffffffu;
    const SceneObject* object;
    const SpriteRenderer* sprite;
    const SortingGroup* group;
    uint32_t up;   // the parent's place in the list, or kNone
    uint32_t slot; // its own slot among the objects with listed children, or kNone
};

// What an object with listed children passes down to them this frame.
struct Above {
    Pose pose;
    uint32_t members; // the group its children's nodes sit in
    bool drawn;       // active and not being destroyed
};

// Kept from call to call, so a steady frame allocates nothing and reads little more than
// the listed objects' own fields and the last frame's nodes.
struct DrawScratch {
    uint64_t layout = 0; // the layout version the tree was listed in (0: none yet)
    std::vector<TreeNode> tree;
    std::vector<Above> above; // by slot
    // This frame's nodes in walk order; those that differ from the last frame's at their
    // place in the walk are listed in `moved`.
    std::vector<FlatNode> nodes;
    size_t count = 0; // nodes this frame (`nodes` may hold more of the last frame)
    std::vector<uint32_t> moved;
    std::vector<uint8_t> isMoved;
    std::vector<FlatNode> sorted, movedNodes;
    std::vector<uint32_t> lastOrder;   // the walk places of the last sorted nodes
    std::vector<uint32_t> spriteOrder; // the list, as indices among the sprites
    std::vector<uint32_t> listPlace;   // by sprite index: its place in the list
    std::vector<DrawItem> sprites;     // in walk order, once a node has moved
    bool direct = false;               // no node has moved yet: sprites go straight to their place
    uint32_t spriteCount = 0;
    std::vector<uint32_t> firstMember; // by group: where its members start among the nodes
    std::vector<const SceneObject*> stack;
    std::vector<uint32_t> stackUp, keep;
    std::vector<uint32_t> open, openEnd;
    uint32_t groups = 1;
};

// Lists the draw tree again: each top-level object's subtree depth first, inactive and
// leaving ones too (they may come back, or be skipped, without a layout change), then
// keeps only the objects that draw and those above them.
void listTree(const World& world, DrawScratch& d) {
    std::vector<TreeNode>& all = d.tree;
    all.clear();
    for (const SceneObject* top : world.creationOrder()) {
        if (top->parent()) continue;
        d.stack.assign(1, top);
        d.stackUp.assign(1, TreeNode::kNone);
        while (!d.stack.empty()) {
            const SceneObject* o = d.stack.back();
            const uint32_t up = d.stackUp.back();
            d.stack.pop_back();
            d.stackUp.pop_back();
            all.push_back({o, o->spriteRenderer(), o->sortingGroup(), up, 0});
            const uint32_t self = static_cast<uint32_t>(all.size() - 1);
            // Pushed last first, so the children are listed in their own order.
            for (auto c = o->children().rbegin(); c != o->children().rend(); ++c) {
                d.stack.push_back(*c);
                d.stackUp.push_back(self);
            }
        }
    }
    // Children come after their parents (`up` is a place in the list until the end), so
    // one pass from the end finds every object above one that draws.
    d.keep.assign(all.size(), 0);
    for (size_t i = all.size(); i-- > 0;) {
        if (all[i].sprite || all[i].group) d.keep[i] |= 1;
        if (d.keep[i] && all[i].up != TreeNode::kNone) d.keep[all[i].up] |= 2;
    }
    // Kept objects move to the front; parents get slots.
    std::vector<uint32_t>& placeOf = d.stackUp;
    placeOf.assign(all.size(), TreeNode::kNone);
    uint32_t kept = 0, slots = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!d.keep[i]) continue;
        TreeNode n = all[i];
        if (n.up != TreeNode::kNone) n.up = placeOf[n.up];
        n.slot = d.keep[i] & 2 ? slots++ : TreeNode::kNone;
        placeOf[i] = kept;
        all[kept++] = n;
    }
    all.resize(kept);
    d.above.resize(slots);
    d.layout = world.layoutVersion();
}

// The world pose is passed down, so each object's pose costs one step from its parent's.
Pose poseUnder(const SceneObject& o, const Pose* parentPose) {
    Pose local{o.localPosition(), o.localRotation(), o.localScale()};
    if (!parentPose) return local;
    Pose pose;
    pose.position = parentPose->apply(local.position);
    pose.rotation = parentPose->rotation + local.rotation;
    pose.scale = {parentPose->scale.x * local.scale.x, parentPose->scale.y * local.scale.y,
                  parentPose->scale.z * local.scale.z};
    return pose;
}

// The fields of a tree node that the frame reads, asked for some nodes ahead: the list
// gives their addresses, so the trips to memory overlap instead of following one another.
inline void prefetchNode(const TreeNode& n) {
    const char* o = reinterpret_cast<const char*>(n.object);
    __builtin_prefetch(o);
    __builtin_prefetch(o + 64);
    if (n.sprite) __builtin_prefetch(reinterpret_cast<const char*>(n.sprite) + 16);
    if (n.group) __builtin_prefetch(reinterpret_cast<const char*>(n.group) + 16);
}

// A node of this frame at the next place in the walk, noted as moved unless it is what
// the last frame had there.
inline void emit(DrawScratch& d, const FlatNode& f) {
    const size_t k = d.count++;
    if (k < d.nodes.size()) {
        if (d.nodes[k] == f) return;
        d.nodes[k] = f;
    } else {
        d.nodes.push_back(f);
    }
    d.moved.push_back(static_cast<uint32_t>(k));
}

// The sprites written straight into the list so far, copied into walk order once a node
// has moved after all.
void leaveList(DrawScratch& d, const std::vector<DrawItem>& out, uint32_t written) {
    d.direct = false;
    for (uint32_t i = 0; i < written; ++i)
        d.sprites[i] = out[d.listPlace[i]];
}

// Every active object's enabled group and enabled sprite as nodes, from the listed tree.
// While every node is what it was, each sprite goes straight to its place in the list.
// False when a listed object has a new parent: the tree must be listed again.
bool collect(DrawScratch& d, std::vector<DrawItem>& out) {
    constexpr size_t kAhead = 16;
    const size_t count = d.tree.size();
    uint32_t sprites = 0;

    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) prefetchNode(d.tree[i + kAhead]);
        // Where a sprite some way on is likely to go (most listed objects are sprites).
        if (d.direct && sprites + kAhead < d.listPlace.size())
            __builtin_prefetch(&out[d.listPlace[sprites + kAhead]], 1);
        const TreeNode& n = d.tree[i];
        const SceneObject& o = *n.object;
        const TreeNode* parent = n.up == TreeNode::kNone ? nullptr : &d.tree[n.up];
        if (o.parent() != (parent ? parent->object : nullptr)) return false;
        const Above* up = parent ? &d.above[parent->slot] : nullptr;
        const bool drawn = (!up || up->drawn) && o.activeInHierarchy() && !o.destroyed();
        if (!drawn) {
            if (n.slot != TreeNode::kNone) d.above[n.slot].drawn = false;
            continue;
        }
        const Pose pose = poseUnder(o, up ? &up->pose : nullptr);
        uint32_t group = up ? up->members : 0;
        if (n.group && n.group->enabled()) {
            emit(d, flatNode(group, sortKeyOf(*n.group, pose.position.z),
                             FlatNode::kGroup | d.groups, d.count));
            group = d.groups++;
        }
        if (n.sprite && n.sprite->enabled()) {
            emit(d, flatNode(group, sortKeyOf(*n.sprite, pose.position.z), sprites, d.count));
            if (d.direct && !d.moved.empty()) leaveList(d, out, sprites);
            DrawItem& item = d.direct ? out[d.listPlace[sprites]] : d.sprites[sprites];
            ++sprites;
            item.renderer = n.sprite;
            item.pose = pose;
        }
        if (n.slot != TreeNode::kNone) d.above[n.slot] = {pose, group, true};
    }
    d.spriteCount = sprites;
    return true;
}

// Sorts the nodes, starting from the last frame's order: a node that is what it was at
// its place in the walk keeps its place among the others that are, so only the nodes
// that changed (or all, after a change early in the walk) are sorted, then merged in.
void sortNodes(DrawScratch& d) {
    const size_t n = d.count;
    d.isMoved.assign(n, 0);
    d.movedNodes.clear();
    for (uint32_t k : d.moved) {
        d.isMoved[k] = 1;
        d.movedNodes.push_back(d.nodes[k]);
    }
    d.sorted.clear();
    for (uint32_t walk : d.lastOrder)
        if (walk < n && !d.isMoved[walk]) d.sorted.push_back(d.nodes[walk]);
    std::sort(d.movedNodes.begin(), d.movedNodes.end());
    const size_t kept = d.sorted.size();
    d.sorted.insert(d.sorted.end(), d.movedNodes.begin(), d.movedNodes.end());
    std::inplace_merge(d.sorted.begin(), d.sorted.begin() + std::ptrdiff_t(kept), d.sorted.end());
    d.lastOrder.resize(n);
    for (size_t i = 0; i < n; ++i)
        d.lastOrder[i] = d.sorted[i].walk;
}

// Where each group's members start among the sorted nodes.
void indexGroups(DrawScratch& d) {
    d.firstMember.assign(d.groups + 1, 0);
    for (size_t i = 0; i < d.count; ++i)
        ++d.firstMember[d.nodes[i].group() + 1];
    for (uint32_t g = 0; g < d.groups; ++g)
        d.firstMember[g + 1] += d.firstMember[g];
}

// Lists the sprites back to front, a member group's own members in its place.
void flatten(DrawScratch& d) {
    d.spriteOrder.clear();
    d.open.assign(1, d.firstMember[0]);
    d.openEnd.assign(1, d.firstMember[1]);
    while (!d.open.empty()) {
        if (d.open.back() == d.openEnd.back()) {
            d.open.pop_back();
            d.openEnd.pop_back();
            continue;
        }
        const FlatNode& n = d.sorted[d.open.back()++];
        if (!(n.ref & FlatNode::kGroup)) {
            d.spriteOrder.push_back(n.ref);
            continue;
        }
        const uint32_t members = n.ref & ~FlatNode::kGroup;
        d.open.push_back(d.firstMember[members]);
        d.openEnd.push_back(d.firstMember[members + 1]);
    }
}

// The nodes of this frame and their order: the last frame's when every node is what it
// was (a steady frame, or one where things only moved on screen).
void orderNodes(const World& world, DrawScratch& d, std::vector<DrawItem>& out) {
    const bool listed = d.layout == world.layoutVersion();
    for (int pass = listed ? 0 : 1; pass < 2; ++pass) {
        if (pass == 1) listTree(world, d);
        d.count = 0;
        d.moved.clear();
        d.groups = 1;
        d.sprites.resize(d.tree.size());
        out.resize(d.spriteOrder.size());
        d.direct = true;
        if (collect(d, out)) break;
        // Nodes were overwritten before the new parent was met: the last order no longer
        // matches them, so everything is sorted afresh.
        d.nodes.clear();
        d.lastOrder.clear();
    }
    if (d.moved.empty() && d.count == d.nodes.size()) return;
    if (d.direct) leaveList(d, out, d.spriteCount);
    d.nodes.resize(d.count);
    sortNodes(d);
    indexGroups(d);
    flatten(d);
    d.listPlace.resize(d.spriteOrder.size());
    out.resize(d.spriteOrder.size());
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = d.sprites[d.spriteOrder[i]];
        d.listPlace[d.spriteOrder[i]] = static_cast<uint32_t>(i);
    }
}

} // namespace

void buildDrawList(const World& world, std::vector<DrawItem>& out) {
    thread_local DrawScratch d;
    orderNodes(world, d, out);
}

std::vector<DrawItem> buildDrawList(const World& world) {
    std::vector<DrawItem> out;
    buildDrawList(world, out);
    return out;
}

} // namespace paw
