// The world: owner of every scene object, and the frame loop that drives them.
//
// Frame order: touch list -> on-screen controls -> pointer events -> physics steps due
// (each: per-step calls, integrate bodies, trigger contacts) -> per-frame calls -> timed
// sequences resumed -> the advertising service's reports -> end of frame (destruction, a
// scene load asked for during the frame).
// Drawing is the front-end's, after the frame.
//
// Scene loads: everything that is not kept alive is destroyed (its contacts dropped
// silently), then every object of the new scene is created (creation and enable for each,
// in file order), then the scene-loaded notification is raised, then first frames run.
//
// Creation of one object: awake for each of its behaviours, then onEnable for each enabled
// one. An object destroyed during that awake pass (the duplicate of a keep-alive singleton)
// was never enabled, and none of its behaviours, nor anything below it, gets a further call.
//
// Removal passes: the end of a frame, a scene unload, a discarded build and the world's end
// each remove a batch of subtrees in one pass. The pass marks every object of the batch
// first, then calls onDisable and onDestroy, then lets the subsystems go, then frees the
// memory. From the mark on, find, roots and objects leave the batch out, so a leaving
// behaviour that looks objects up sees only what stays, in whatever order the batch goes;
// and a pointer it already holds to another leaving object stays valid until the pass ends.
// Deferred requests (destruction) are kept by handle, so a request whose object went with
// a scene unload can never reach a new object made in the same memory.
#pragma once

#include "Advertising.h"
#include "Analytics.h"
#include "Behaviour.h"
#include "Event.h"
#include "Input.h"
#include "Physics.h"
#include "Pointer.h"
#include "Preferences.h"
#include "Reflect.h"
#include "Rendering.h"
#include "Ui.h"

#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace paw {

// Captured log: every line the game writes, kept for the state dump and tests.
class Log {
  public:
    void write(std::string line);
    // Writes a line only the first time this key is seen (unknown sorting layers...).
    void writeOnce(const std::string& key, std::string line);
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& text) const;
    bool echo = false; // also print to stderr
    void clear() { lines_.clear(); }

  private:
    std::vector<std::string> lines_;
    std::set<std::string> once_;
};

// Random numbers with the integer range's exclusive upper bound. Seeded from the clock in
// play and from --seed in tests, so scripted runs repeat.
class Random {
  public:
    Random();
    void seed(uint64_t s) { engine_.seed(s); }
    // An integer in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);
    // A float in [min, max).
    float range(float min, float max);

  private:
    std::mt19937_64 engine_;
};

// What a world loads scenes from: a house's build list (index and name).
class SceneSource {
  public:
    virtual ~SceneSource() = default;
    virtual int sceneCount() const = 0;
    virtual std::string sceneName(int index) const = 0;        // "" if there is none
    virtual int sceneIndex(const std::string& name) const = 0; // -1 if there is none
    // Creates the scene's objects in the world, without running their lifecycle. On error
    // nothing is left behind and the message names the file, the object and the field.
    virtual std::optional<std::string> buildScene(World& world, int index) = 0;
    // Creates a copy of a template; null (with the error logged) if it does not exist.
    virtual SceneObject* instantiateTemplate(World& world, const std::string& name) = 0;
    virtual std::string houseName() const = 0;
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- Objects
    // A new object, active, not yet alive for the lifecycle until activate() (scene
    // building creates a whole tree, then activates it).
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // Runs creation and enable for every active object of a subtree made by createObject.
    void activate(SceneObject& root);
    // Creates a copy of a content template (deep; its references point inside the copy)
    // and runs its lifecycle. Null if the template does not exist.
    SceneObject* instantiate(const std::string& templateName, SceneObject* parent = nullptr);
    // Removes a subtree that was built but never activated (a content load that failed
    // half-way); no behaviour is called.
    void discard(SceneObject& root);
    // Destroys the object and its subtree at the end of the frame (or, between frames, at the
    // end of the next one, or with the old scene if a load removes it first).
    void destroy(SceneObject& object);
    // Keeps a top-level object (and its subtree) across scene loads.
    void keepAlive(SceneObject& object);
    bool isAlive(ObjectId id) const;
    // Top-level objects in creation order. Like objects() and find(), it leaves out objects
    // being destroyed (asked for, or leaving in the removal pass under way); a pointer stays
    // valid until the pass that removes its object has ended (passes run at the end of a
    // frame, in a scene load and at the world's end).
    std::vector<SceneObject*> roots() const;
    // Every live object, in creation order.
    std::vector<SceneObject*> objects() const;
    // Changes whenever an object is made or freed or gains a component, and is never the
    // same in two worlds: a list of objects picked out of objects() (and their components)
    // stays good while this holds, though each object's active state may change.
    uint64_t layoutVersion() const { return layoutVersion_; }
    // How many times an object of this world has moved to another physics layer.
    uint64_t layerChangeCount() const { return layerChanges_; }
    // Every object in creation order, without a copy: those being destroyed (destroyed()
    // is true) included. Valid until the next object is made or a removal pass ends.
    const std::vector<SceneObject*>& creationOrder() const { return order_; }
    // Finds an object by its path from a top-level object ("House/Floor 1"); null if none.
    SceneObject* find(std::string_view path) const;
    size_t objectCount() const { return liveCount_; }

    // ---- Frame
    void step(float dt);
    uint64_t frameCount() const { return frame_; }
    // How many scene loads have finished (start-up's included).
    uint64_t sceneLoadCount() const { return loads_; }
    // Game time in seconds: during a physics step, the time of that step.
    float now() const { return static_cast<float>(inPhysicsStep_ ? fixedTime_ : time_); }
    double timeExact() const { return time_; }
    float deltaTime() const { return inPhysicsStep_ ? physics_.fixedStep : deltaTime_; }

    // ---- Scenes
    void setSceneSource(SceneSource* s) { scenes_ = s; }
    SceneSource* sceneSource() const { return scenes_; }
    // Asks for a load; it happens at the end of the current frame (or at once between
    // frames when asked outside a frame). Asked for during another load or a removal pass
    // (by a behaviour being created or leaving), it waits for the end of the next frame; at
    // the world's end it is dropped.
    void loadScene(int index);
    void loadScene(const std::string& name);
    // A load has been asked for and not yet happened.
    bool loadPending() const { return pendingLoad_.has_value(); }
    // Loads at once (start-up, tests); returns the error if the scene cannot be built.
    std::optional<std::string> loadSceneNow(int index);
    int activeSceneIndex() const { return activeScene_; }
    std::string activeSceneName() const;
    // For a scene source that leaves out of a load a top-level copy that would only destroy
    // itself during creation (a keep-alive singleton's duplicate, core/KeepAlive.h): whether
    // the singleton's instance, alive now, is still there when the new objects are created
    // (the unload before that removes this world's top-level objects that are neither kept
    // nor already being destroyed).
    bool outlastsSceneUnload(const Behaviour& instance) const;
    // The copy left out: the serials its objects would have taken are passed over, so every
    // other object has the serial it has with the copy built; a camera in it would have
    // made the main camera be looked for again.
    void passOverLeftOut(uint64_t objects, bool hadCamera);
    // The serial the next object takes, and a return to it when every object made since is
    // gone again (a scene source that discards what it built and builds it again).
    uint64_t nextObjectSerial() const { return nextSerial_; }
    void rewindObjectSerials(uint64_t next);
    // The scene-loaded notification: listeners get the new scene's build index. A behaviour
    // listens with itself as the key; its listeners go with it when it is removed, or when
    // its object is destroyed during its own creation.
    void onSceneLoaded(const void* key, std::function<void(int)> fn) {
        sceneLoaded_.emplace_back(key, std::move(fn));
    }
    void offSceneLoaded(const void* key);
    // The scene-loaded listeners' keys, in the order they are told.
    std::vector<const void*> sceneLoadedKeys() const;
    // Every behaviour the world's own lists point at (all of them, those to start, update
    // and step), each with the list's name (checking tools: each must be live).
    void forEachHeld(const std::function<void(const void*, const char*)>& f) const;

    // ---- Subsystems
    PhysicsWorld& physics() { return physics_; }
    const PhysicsWorld& physics() const { return physics_; }
    SortingLayers& sortingLayers() { return sorting_; }
    const SortingLayers& sortingLayers() const { return sorting_; }
    UiSystem& ui() { return ui_; }
    Log& log() { return log_; }
    const Log& log() const { return log_; }
    Random& random() { return random_; }
    TypeRegistry& types() { return *types_; }
    void setTypes(TypeRegistry& t) { types_ = &t; }

    // ---- Services (Services.h): analytics, advertising, preferences. A new world holds the
    // in-memory ones and the placeholder advertising; a session may install others.
    Analytics& analytics() { return *analytics_; }
    Advertising& ads() { return *ads_; }
    Preferences& preferences() { return *preferences_; }
    void setAnalytics(std::unique_ptr<Analytics> s);
    void setAds(std::unique_ptr<Advertising> s);
    void setPreferences(std::unique_ptr<Preferences> s);

    // ---- Drawing
    // Hands the draw list the slots (ObjectId::slot) of the objects whose drawing may have
    // changed since it last asked: a pose, activity, destruction or parent, or the order,
    // layer or enabled flag of a sprite renderer or sorting group; each once, in no set
    // order. A change to an object may change how its whole subtree draws. The next list
    // starts empty. False when the list does not hold every change: `reader` (any number
    // other than 0, one per kept draw list) did not take the last one, or the list grew past
    // the objects' number (with objects freed, so the layout changed too) and was dropped.
    // The draw list calls it while it reads a const world; never from two threads at once.
    bool takeDrawChanges(uint64_t reader, std::vector<uint32_t>& slots) const;

    // The global sound pause: while set, no audio source is heard (scene changes use it).
    void setAudioPaused(bool paused) { audioPaused_ = paused; }
    bool audioPaused() const { return audioPaused_; }

    // ---- Touch and screen
    void setTouches(std::vector<Touch> t) { touches_ = std::move(t); }
    const std::vector<Touch>& touches() const { return touches_; }
    Vec2 resolution() const { return resolution_; }
    void setResolution(Vec2 r) { resolution_ = r; }
    // The enabled camera on an active object tagged "MainCamera" (the first one made).
    Camera* mainCamera() const;
    // Screen pixels (origin bottom left) to world, through the main camera; z is the
    // camera's z plus screen.z.
    Vec3 screenToWorld(Vec3 screen) const;
    Vec3 worldToScreen(Vec3 world) const;

    // ---- Timed sequences (used by Behaviour)
    // Runs the sequence at once up to its first wait and returns its id; on an object that
    // is inactive or being destroyed it does not run at all, returns 0 and logs that once.
    SequenceId startSequence(Behaviour& owner, Sequence s);
    bool isSequenceRunning(SequenceId id) const;
    void stopSequencesOf(const SceneObject& object, bool subtree);
    void stopSequencesOf(const Behaviour& owner);
    size_t runningSequenceCount() const;
    // Every sequence the world holds, stopped ones not yet freed included (checking tools).
    struct SequenceInfo {
        SequenceId id;
        const Behaviour* owner;
        ObjectId ownerObject;
        bool stopped;
    };
    std::vector<SequenceInfo> sequenceList() const;

    // Calls an operation by name on the named behaviour of an object (bindings, scripts).
    // Returns "" when the call was made, else what stopped it (no such behaviour on the
    // object, no such operation, an argument of the wrong kind).
    std::string call(SceneObject& target, const std::string& behaviour,
                     const std::string& operation, const Value& arg);
    // Calls a binding's operation; a binding whose target has gone, or a failed call, is
    // logged once and does nothing.
    void invoke(const Binding& b);

  private:
    // Hooks only scene objects and components call.
    friend class SceneObject;
    friend class Component;
    // Registers components with the subsystems (called by SceneObject::addComponent).
    void componentAdded(Component& c);
    // Lifecycle transitions of a subtree whose active-in-hierarchy changed.
    void subtreeActivated(SceneObject& o);
    void subtreeDeactivated(SceneObject& o);
    void behaviourEnabledChanged(Behaviour& b);
    friend class Behaviour;
    void sleepUpdates(Behaviour& b);
    void wakeUpdates(Behaviour& b);
    void runUpdates();

    struct Slot {
        SceneObject* object = nullptr; // in objectStore_
        uint32_t generation = 0;
    };
    // The objects' memory, in blocks of many: a freed object's place goes back on a list
    // for the next one, and the blocks go with the world, so a removal pass hands the
    // allocator no object of its own (and objects made together lie together).
    class ObjectStore {
      public:
        ObjectStore() = default;
        ObjectStore(const ObjectStore&) = delete;
        ObjectStore& operator=(const ObjectStore&) = delete;
        void* take();
        void give(void* place);

      private:
        struct alignas(SceneObject) Place {
            unsigned char bytes[sizeof(SceneObject)];
        };
        static constexpr size_t kPerBlock = 256;
        std::vector<std::unique_ptr<Place[]>> blocks_;
        std::vector<void*> free_;
    };
    struct RunningSequence {
        SequenceId id;
        Behaviour* owner;
        ObjectId ownerObject;
        Sequence::Handle handle;
        bool cancelled = false;
        bool running = false; // between resume() and its return
    };
    void runCreation(SceneObject& o);
    void silenceDestroyedInCreation(SceneObject& o, const std::vector<Behaviour*>& createdNow);
    void silence(Behaviour& b);
    void runPendingStarts();
    void resumeSequences();
    void endOfFrame();
    void flushDestroyed();
    // One removal pass over a batch of subtrees, in its named steps.
    void removeObjects(const std::vector<SceneObject*>& roots, bool sceneUnload);
    void markLeaving(SceneObject& o, std::vector<SceneObject*>& leaving);
    // The parts of a removal pass's objects that leave the subsystems, in the pass's order.
    struct LeavingParts {
        std::vector<Collider2D*> colliders;
        std::vector<Rigidbody2D*> bodies;
        std::vector<const UiRect*> controls;
        bool camera = false;
        bool complete = false; // every part of the leaving objects is listed
        void note(Component& c);
    };
    void callLeavingHooks(const std::vector<SceneObject*>& leaving, LeavingParts& parts);
    void leaveSubsystems(const std::vector<SceneObject*>& leaving, LeavingParts& parts,
                         bool sceneUnload);
    void detachFromParents(const std::vector<SceneObject*>& candidates);
    void freeSequenceFrames();
    void freeObjects(const std::vector<SceneObject*>& leaving);
    SceneObject* objectAt(ObjectId id) const;
    void collectSubtree(SceneObject& o, std::vector<SceneObject*>& out);
    void doLoad(int index);
    void destroySequence(RunningSequence& r);
    // Not stopped, and its object is neither gone nor being destroyed.
    bool runs(const RunningSequence& r) const;

    ObjectStore objectStore_; // outlives everything else: the world's end frees the objects
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<SceneObject*> order_; // creation order (live and pending destruction)
    std::vector<Behaviour*> behaviours_;
    // Subsets of behaviours_, in its order: not yet started; overriding update; fixedUpdate.
    // updaters_ holds only the awake ones (by order_), and those gone to sleep this frame.
    std::vector<Behaviour*> pendingStarts_, updaters_, fixedUpdaters_;
    uint64_t nextBehaviourOrder_ = 1;
    size_t updateAt_ = 0; // the per-frame call under way
    bool inUpdates_ = false, fellAsleep_ = false;
    std::vector<ObjectId> destroyQueue_; // by handle: a request never outlives its object
    size_t liveCount_ = 0;
    uint64_t layoutVersion_ = 0;
    uint64_t layerChanges_ = 0;
    uint64_t reparents_ = 0; // objects given a new parent (or none), ever
    void layoutChanged();    // takes the next version, counted over every world
    uint64_t nextSerial_ = 1;
    // The objects noted since the draw list last took them (SceneObject::noteDrawChanged
    // notes each once a round), and who took them last. Taken from a const world.
    void noteDrawChanged(const SceneObject& o);
    mutable std::vector<uint32_t> drawChanges_;
    mutable uint64_t drawRound_ = 1, drawReader_ = 0;
    mutable bool drawChangesLost_ = false;

    PhysicsWorld physics_;
    SortingLayers sorting_;
    UiSystem ui_;
    PointerSystem pointers_;
    Log log_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<Advertising> ads_;
    std::unique_ptr<Preferences> preferences_;
    Random random_;
    TypeRegistry* types_;
    SceneSource* scenes_ = nullptr;

    std::vector<Touch> touches_;
    Vec2 resolution_{1280, 720};
    bool audioPaused_ = false;

    double time_ = 0, fixedTime_ = 0;
    float deltaTime_ = 0;
    uint64_t frame_ = 0;
    uint64_t loads_ = 0;
    bool inFrame_ = false, inPhysicsStep_ = false;
    struct Nested;
    int nested_ = 0; // loads and removal passes under way

    int activeScene_ = -1;
    std::optional<int> pendingLoad_;
    std::vector<std::pair<const void*, std::function<void(int)>>> sceneLoaded_;

    // Every sequence in start order (so by id); stopped ones leave at the end of the frame.
    std::vector<RunningSequence> sequences_;
    SequenceId nextSequence_ = 1;
    // Where each waiting sequence is looked for: one waiting on game time sits in timed_, a
    // heap by due time, until its time has come; any other wait (a frame, another sequence)
    // is in waiting_, by id, and looked at every frame. A frame resumes what is due in id
    // order, the order of sequences_, so a still frame touches none of the timed ones.
    struct TimedSequence {
        double until;
        SequenceId id;
    };
    std::vector<TimedSequence> timed_;
    std::vector<SequenceId> waiting_, due_;
    bool sequencesStopped_ = false; // some entry of sequences_ is stopped and not yet freed
    RunningSequence* sequenceEntry(SequenceId id);
    const RunningSequence* sequenceEntry(SequenceId id) const;
    void stop(RunningSequence& r) {
        r.cancelled = true;
        sequencesStopped_ = true;
    }
    // After a sequence has run up to its next wait: it waits where that wait is looked for.
    void queueSequence(const RunningSequence& r);
    void resumeIfReady(SequenceId id);
    void freeStoppedSequences();
    mutable Camera* cameraCache_ = nullptr;
};

} // namespace paw
