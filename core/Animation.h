// Animation controllers: parameters (triggers and booleans), states that each play a clip,
// transitions between states on parameters or at the end of a clip, and clips made of
// key frames and events.
//
// A clip animates properties of the animated object or of objects below it: "position"
// and "scale" (local, 3 values), "rotation" (degrees), "color" (4 values, the sprite's or
// the image's), "fill" (an image's fill amount) interpolate linearly between keys;
// "active" (0 or 1) and "sprite" (the key's sprite name) step. An event calls an operation
// of a behaviour, like a button press, when the clip passes its time.
//
// The controller is data on the Animator itself, so content describes it inline.
//
// An animator in a state that plays no clip, from which no transition can be taken, has
// nothing to do in a frame (its time stands still): it leaves the per-frame calls until a
// trigger, a boolean or Play wakes it. The clip of the current state is looked up again only
// when the state changes.
#pragma once

#include "Behaviour.h"

#include <string>
#include <vector>

namespace paw {

struct AnimationKey {
    static constexpr const char* kTypeName = "AnimationKey";
    float time = 0;
    std::vector<float> value;
    std::string sprite;
    static void reflect(Reflector<AnimationKey>& r);
};

struct AnimationCurve {
    static constexpr const char* kTypeName = "AnimationCurve";
    std::string path;     // object below the animated one ("" for itself)
    std::string property; // position, scale, rotation, color, fill, active, sprite
    std::vector<AnimationKey> keys;
    static void reflect(Reflector<AnimationCurve>& r);
    // "" or why the keys cannot be played: a position, scale or rotation key lies as far
    // from the house as content may place an object.
    std::string checkLoaded() const;
};

struct AnimationEvent {
    static constexpr const char* kTypeName = "AnimationEvent";
    float time = 0;
    Binding call;
    static void reflect(Reflector<AnimationEvent>& r);
};

struct AnimationClip {
    static constexpr const char* kTypeName = "AnimationClip";
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;
    static void reflect(Reflector<AnimationClip>& r);
};

struct AnimatorState {
    static constexpr const char* kTypeName = "AnimatorState";
    std::string name;
    std::string clip; // "" for a state that plays nothing
    static void reflect(Reflector<AnimatorState>& r);
};

struct AnimatorTransition {
    static constexpr const char* kTypeName = "AnimatorTransition";
    std::string from = "*"; // a state name, or "*" for any state
    std::string to;
    std::string trigger; // taken when this trigger is set (and consumed)
    std::string boolean; // or when this boolean has boolValue
    bool boolValue = true;
    bool atEnd = false; // or when the state's clip has played to its end
    static void reflect(Reflector<AnimatorTransition>& r);
};

class Animator : public Behaviour {
    PAW_COMPONENT(Animator)
  public:
    std::vector<AnimationClip> clips;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;
    std::vector<std::string> triggers; // set and not yet consumed
    std::vector<std::string> booleansOn;

    std::string currentState;
    float stateTime = 0;

    void awake() override;
    void update() override;

    void SetTrigger(std::string name);
    void ResetTrigger(std::string name);
    void SetBool(const std::string& name, bool value);
    void SetBoolOn(std::string name) { SetBool(name, true); }
    void SetBoolOff(std::string name) { SetBool(name, false); }
    bool GetBool(const std::string& name) const;
    // Jumps to a state and starts its clip from the beginning.
    void Play(std::string state);

    // Applies the current clip at the current time (done every frame by update()).
    void sample();

  private:
    const AnimationClip* clipOf(const std::string& state) const;
    const AnimationClip* currentClip() const;
    bool idle() const;
    // The clip found for a state name, while the state and clip lists stay where they are.
    struct ClipCache {
        std::string state;
        const AnimatorState* states = nullptr;
        const AnimationClip* clips = nullptr;
        size_t stateCount = 0, clipCount = 0;
        const AnimationClip* clip = nullptr;
    };
    mutable ClipCache cache_;
    bool takeTransition();
    void fireEvents(const AnimationClip& clip, float from, float to);
};

} // namespace paw
