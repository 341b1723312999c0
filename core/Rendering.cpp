#include "Rendering.h"

#include "World.h"

#include <algorithm>
#include <atomic>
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
    if (rank != layerRank_) object().noteDrawChanged();
    layerRank_ = rank;
}

void Sortable::watchedFieldChanged(const void*) {
    if (attached()) object().noteDrawChanged();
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
// among siblings (an object is one node in its group), so the order depends neither on the
// walk nor on how the groups are numbered. The key is packed into three words that compare
// as SortKey::drawnBefore does.
struct FlatNode {
    static constexpr uint32_t kGroup = 0x80000000u;
    uint64_t groupAndLayer; // the group it sits in, then its layer rank
    uint64_t orderAndDepth; // order in layer, then depth (greater z first)
    uint64_t serial;
    uint32_t ref; // a sprite: its object's place in the tree; a group: kGroup | its members' group
    uint32_t id;  // twice its object's place in the tree, one more for a sprite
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

FlatNode flatNode(uint32_t group, const SortKey& k, uint32_t ref, uint32_t id) {
    return {uint64_t{group} << 32 | ordered(k.layerRank),
            uint64_t{ordered(k.order)} << 32 | depthFirstDeepest(k.z), k.serial, ref, id};
}

// An object of the draw tree: the objects that draw (a sprite renderer or a sorting group)
// and those above them, parents before children, so that a subtree is a run of places.
// Objects that neither draw nor hold one that does are left out. The list holds while the
// world's layout version does and no listed object has a new parent.
struct TreeNode {
    static constexpr uint32_t kNone = 0xffffffffu;
    const SceneObject* object;
    const SpriteRenderer* sprite;
    const SortingGroup* group;
    uint32_t up;      // the parent's place, or kNone
    uint32_t end;     // one past the last place of its subtree
    uint32_t members; // with a sorting group: the group its members sit in while it is enabled
};
constexpr uint32_t kNone = TreeNode::kNone;

// Kept from call to call: the tree, what each listed object showed when it was last looked
// at, the nodes in order and the list itself. A call refreshes only the subtrees of the
// objects the world noted; when no node came, went or took a new key, it writes only their
// sprites' poses into the list, else the nodes that changed are sorted and merged into the
// kept order of the rest.
struct DrawScratch {
    uint64_t reader = nextReader(); // this list's name when it takes a world's notes
    uint64_t layout = 0;            // the layout version the tree was listed in (0: none yet)
    std::vector<TreeNode> tree;
    std::vector<uint32_t> placeBySlot; // by object slot: its place in the tree, or kNone
    uint32_t groups = 1;               // group numbers given (0: the top)
    // By place: its sprite renderer (null if none) and world pose; the group its children's
    // nodes sit in; drawn (active, not being destroyed, and so is everything above it).
    std::vector<DrawItem> items;
    std::vector<uint32_t> members;
    std::vector<uint8_t> drawn;
    // By node id: the node as last worked out, and whether it is drawn.
    std::vector<FlatNode> nodes;
    std::vector<uint8_t> present;
    std::vector<uint32_t> moved;  // ids of nodes that came, went or changed this call
    std::vector<uint8_t> isMoved; // by id; all 0 between calls
    std::vector<FlatNode> sorted; // the present nodes in order
    std::vector<FlatNode> movedNodes, merged;
    std::vector<uint32_t> firstMember; // by group: where its members start in `sorted`
    std::vector<uint32_t> listPlace;   // by place: where its sprite is in the list, or kNone
    std::vector<DrawItem> list, nextList;
    std::vector<uint32_t> changedSlots, changedPlaces;
    std::vector<const SceneObject*> stack;
    std::vector<uint32_t> stackUp, keep, open, openEnd;

    static uint64_t nextReader() {
        static std::atomic<uint64_t> readers{0};
        return ++readers;
    }
};

// Every top-level object's subtree, depth first, inactive and leaving ones too (they may
// come back, or be skipped, without a layout change). Returns one more than the greatest
// slot among them.
uint32_t walkObjects(const World& world, DrawScratch& d) {
    std::vector<TreeNode>& all = d.tree;
    all.clear();
    uint32_t slots = 0;
    for (const SceneObject* top : world.creationOrder()) {
        if (top->parent()) continue;
        d.stack.assign(1, top);
        d.stackUp.assign(1, kNone);
        while (!d.stack.empty()) {
            const SceneObject* o = d.stack.back();
            const uint32_t up = d.stackUp.back();
            d.stack.pop_back();
            d.stackUp.pop_back();
            all.push_back({o, o->spriteRenderer(), o->sortingGroup(), up, 0, kNone});
            slots = std::max(slots, o->handleId().slot + 1);
            const uint32_t self = static_cast<uint32_t>(all.size() - 1);
            // Pushed last first, so the children are listed in their own order.
            for (auto c = o->children().rbegin(); c != o->children().rend(); ++c) {
                d.stack.push_back(*c);
                d.stackUp.push_back(self);
            }
        }
    }
    return slots;
}

// Keeps only the objects that draw and those above them; numbers the sorting groups and
// finds where each subtree ends.
void keepDrawingObjects(DrawScratch& d) {
    std::vector<TreeNode>& all = d.tree;
    // Children come after their parents (`up` is a place in the list until the end), so
    // one pass from the end finds every object above one that draws.
    d.keep.assign(all.size(), 0);
    for (size_t i = all.size(); i-- > 0;) {
        if (all[i].sprite || all[i].group) d.keep[i] = 1;
        if (d.keep[i] && all[i].up != kNone) d.keep[all[i].up] = 1;
    }
    std::vector<uint32_t>& placeOf = d.stackUp;
    placeOf.assign(all.size(), kNone);
    uint32_t kept = 0;
    d.groups = 1;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!d.keep[i]) continue;
        TreeNode n = all[i];
        if (n.up != kNone) n.up = placeOf[n.up];
        n.end = kept + 1;
        if (n.group) n.members = d.groups++;
        placeOf[i] = kept;
        all[kept++] = n;
    }
    all.resize(kept);
    for (uint32_t i = kept; i-- > 0;)
        if (all[i].up != kNone) all[all[i].up].end = std::max(all[all[i].up].end, all[i].end);
}

// Lists the draw tree again and makes room for what is kept of each place and node. The
// nodes of the last call stay where they were, to be compared with the new ones.
void listTree(const World& world, DrawScratch& d) {
    d.placeBySlot.assign(walkObjects(world, d), kNone);
    keepDrawingObjects(d);
    const size_t count = d.tree.size();
    d.items.resize(count);
    for (size_t i = 0; i < count; ++i) {
        d.placeBySlot[d.tree[i].object->handleId().slot] = static_cast<uint32_t>(i);
        d.items[i].renderer = d.tree[i].sprite;
    }
    d.members.resize(count);
    d.drawn.resize(count);
    d.nodes.resize(2 * count);
    d.present.resize(2 * count, 0);
    d.isMoved.resize(2 * count, 0);
    d.listPlace.assign(count, kNone);
    d.layout = world.layoutVersion();
}

// The places of the objects noted as changed, in order; false when one of them has a new
// parent (the tree must be listed again).
bool findChanged(DrawScratch& d) {
    d.changedPlaces.clear();
    for (uint32_t slot : d.changedSlots) {
        if (slot >= d.placeBySlot.size()) return false; // not in the listing: list again
        const uint32_t place = d.placeBySlot[slot];
        if (place == kNone) continue; // neither draws nor holds one that does
        const TreeNode& n = d.tree[place];
        if (n.object->parent() != (n.up == kNone ? nullptr : d.tree[n.up].object)) return false;
        d.changedPlaces.push_back(place);
    }
    std::sort(d.changedPlaces.begin(), d.changedPlaces.end());
    return true;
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

// The fields of a tree node that a refresh reads, asked for some places ahead: the list
// gives their addresses, so the trips to memory overlap instead of following one another.
inline void prefetchNode(const TreeNode& n) {
    const char* o = reinterpret_cast<const char*>(n.object);
    __builtin_prefetch(o);
    __builtin_prefetch(o + 64);
    if (n.sprite) __builtin_prefetch(reinterpret_cast<const char*>(n.sprite) + 16);
    if (n.group) __builtin_prefetch(reinterpret_cast<const char*>(n.group) + 16);
}

// The node with this id is drawn as f; noted as moved unless it was already just that.
inline void show(DrawScratch& d, uint32_t id, const FlatNode& f) {
    if (d.present[id] && d.nodes[id] == f) return;
    d.nodes[id] = f;
    d.present[id] = 1;
    d.moved.push_back(id);
}

// The node with this id is not drawn; noted as moved if it was.
inline void hide(DrawScratch& d, uint32_t id) {
    if (!d.present[id]) return;
    d.present[id] = 0;
    d.moved.push_back(id);
}

// Works out again what the places [from, to) (whole subtrees) draw, from their objects and
// their parents' kept state. A sprite whose node is what it was gets its new pose in the
// list at once.
void refresh(DrawScratch& d, uint32_t from, uint32_t to) {
    constexpr uint32_t kAhead = 16;
    for (uint32_t i = from; i < to; ++i) {
        if (i + kAhead < to) prefetchNode(d.tree[i + kAhead]);
        const TreeNode& n = d.tree[i];
        const SceneObject& o = *n.object;
        const bool top = n.up == kNone;
        if (!((top || d.drawn[n.up]) && o.activeInHierarchy() && !o.destroyed())) {
            for (uint32_t k = i; k < n.end; ++k) { // nor is anything below it
                d.drawn[k] = 0;
                hide(d, 2 * k);
                hide(d, 2 * k + 1);
            }
            i = n.end - 1;
            continue;
        }
        d.drawn[i] = 1;
        const Pose pose = poseUnder(o, top ? nullptr : &d.items[n.up].pose);
        d.items[i].pose = pose;
        uint32_t group = top ? 0 : d.members[n.up];
        if (n.group && n.group->enabled()) {
            show(d, 2 * i,
                 flatNode(group, sortKeyOf(*n.group, pose.position.z), FlatNode::kGroup | n.members,
                          2 * i));
            group = n.members;
        } else {
            hide(d, 2 * i);
        }
        d.members[i] = group;
        if (n.sprite && n.sprite->enabled()) {
            show(d, 2 * i + 1,
                 flatNode(group, sortKeyOf(*n.sprite, pose.position.z), i, 2 * i + 1));
            if (d.listPlace[i] != kNone) d.list[d.listPlace[i]].pose = pose;
        } else {
            hide(d, 2 * i + 1);
        }
    }
}

// Sorts the nodes, starting from the last order: the nodes that did not move keep their
// order, and the moved ones that are drawn are sorted and merged in.
void sortNodes(DrawScratch& d) {
    d.movedNodes.clear();
    for (uint32_t id : d.moved) {
        d.isMoved[id] = 1;
        if (d.present[id]) d.movedNodes.push_back(d.nodes[id]);
    }
    std::sort(d.movedNodes.begin(), d.movedNodes.end());
    d.merged.clear();
    auto m = d.movedNodes.cbegin();
    const size_t ids = d.nodes.size();
    for (const FlatNode& f : d.sorted) {
        if (f.id >= ids || d.isMoved[f.id]) continue; // gone with the last listing, or moved
        for (; m != d.movedNodes.cend() && *m < f; ++m)
            d.merged.push_back(*m);
        d.merged.push_back(f);
    }
    d.merged.insert(d.merged.end(), m, d.movedNodes.cend());
    d.sorted.swap(d.merged);
    for (uint32_t id : d.moved)
        d.isMoved[id] = 0;
}

// Where each group's members start among the sorted nodes.
void indexGroups(DrawScratch& d) {
    d.firstMember.assign(d.groups + 1, 0);
    for (const FlatNode& f : d.sorted)
        ++d.firstMember[f.group() + 1];
    for (uint32_t g = 0; g < d.groups; ++g)
        d.firstMember[g + 1] += d.firstMember[g];
}

// Writes the list: the sprites back to front, a member group's own members in its place. A
// sprite that was in the last list is copied from there (its pose is kept up to date in
// place), which reads the last list nearly in order when few nodes moved; the others come
// from their places' kept poses.
void writeList(DrawScratch& d) {
    for (uint32_t id : d.moved) // sprites that left the list
        if ((id & 1) && !d.present[id]) d.listPlace[id >> 1] = kNone;
    d.nextList.clear();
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
            const uint32_t place = n.ref, last = d.listPlace[place];
            d.listPlace[place] = static_cast<uint32_t>(d.nextList.size());
            d.nextList.push_back(last != kNone ? d.list[last] : d.items[place]);
            continue;
        }
        const uint32_t members = n.ref & ~FlatNode::kGroup;
        d.open.push_back(d.firstMember[members]);
        d.openEnd.push_back(d.firstMember[members + 1]);
    }
    d.list.swap(d.nextList);
}

// Brings the kept list up to date with the world: from the noted objects alone while the
// tree holds and the notes are whole, else from every listed object.
void update(const World& world, DrawScratch& d) {
    const bool whole = world.takeDrawChanges(d.reader, d.changedSlots);
    d.moved.clear();
    if (whole && d.layout == world.layoutVersion() && findChanged(d)) {
        uint32_t done = 0; // places before this are refreshed (a noted object's subtree)
        for (uint32_t place : d.changedPlaces) {
            if (place < done) continue;
            done = d.tree[place].end;
            refresh(d, place, done);
        }
        if (d.moved.empty()) return;
    } else {
        listTree(world, d);
        refresh(d, 0, static_cast<uint32_t>(d.tree.size()));
    }
    sortNodes(d);
    indexGroups(d);
    writeList(d);
}

} // namespace

void buildDrawList(const World& world, std::vector<DrawItem>& out) {
    thread_local DrawScratch d;
    update(world, d);
    out.assign(d.list.begin(), d.list.end());
}

std::vector<DrawItem> buildDrawList(const World& world) {
    std::vector<DrawItem> out;
    buildDrawList(world, out);
    return out;
}

} // namespace paw
