/*
 * Plays animation clips on scene objects through a small state machine. Each update first takes
 * the open transitions, then moves stateTime on, fires the clip events passed and has sample()
 * write the curves' values to their targets. An animator with no clip and no open transition puts
 * its updates to sleep; SetTrigger, SetBool and Play wake them, so a new way to open a transition
 * must do so too.
 */
#include "Animation.h"

#include "Rendering.h"
#include "Ui.h"
#include "World.h"

#include <algorithm>
#include <cmath>

namespace paw {

void AnimationKey::reflect(Reflector<AnimationKey>& r) {
    r.field("time", &AnimationKey::time);
    r.field("value", &AnimationKey::value);
    r.field("sprite", &AnimationKey::sprite);
}
void AnimationCurve::reflect(Reflector<AnimationCurve>& r) {
    r.field("path", &AnimationCurve::path);
    r.field("property", &AnimationCurve::property);
    r.field("keys", &AnimationCurve::keys);
}
std::string AnimationCurve::checkLoaded() const {
    if (property != "position" && property != "scale" && property != "rotation") return {};
    // The negated <= also rejects NaN, which a plain > would let through. A bad number in the
    // third key is reported under "keys: [2]".
    for (size_t i = 0; i < keys.size(); ++i)
        for (float f : keys[i].value)
            if (!(std::fabs(f) <= kMaxVectorCoordinate))
                return "keys: [" + std::to_string(i) + "]: value: a " + property +
                       " lies outside +-" + std::to_string(int(kMaxVectorCoordinate));
    return {};
}
void AnimationEvent::reflect(Reflector<AnimationEvent>& r) {
    r.field("time", &AnimationEvent::time);
    r.field("call", &AnimationEvent::call);
}
void AnimationClip::reflect(Reflector<AnimationClip>& r) {
    r.field("name", &AnimationClip::name);
    r.field("length", &AnimationClip::length);
    r.field("loop", &AnimationClip::loop);
    r.field("curves", &AnimationClip::curves);
    r.field("events", &AnimationClip::events);
}
void AnimatorState::reflect(Reflector<AnimatorState>& r) {
    r.field("name", &AnimatorState::name);
    r.field("clip", &AnimatorState::clip);
}
void AnimatorTransition::reflect(Reflector<AnimatorTransition>& r) {
    r.field("from", &AnimatorTransition::from);
    r.field("to", &AnimatorTransition::to);
    r.field("trigger", &AnimatorTransition::trigger);
    r.field("boolean", &AnimatorTransition::boolean);
    r.field("boolValue", &AnimatorTransition::boolValue);
    r.field("atEnd", &AnimatorTransition::atEnd);
}
void Animator::reflect(Reflector<Animator>& r) {
    r.field("clips", &Animator::clips);
    r.field("states", &Animator::states);
    r.field("transitions", &Animator::transitions);
    r.field("defaultState", &Animator::defaultState);
    r.field("triggers", &Animator::triggers);
    r.field("booleansOn", &Animator::booleansOn);
    r.field("currentState", &Animator::currentState);
    r.field("stateTime", &Animator::stateTime);
    r.op("SetTrigger", &Animator::SetTrigger);
    r.op("ResetTrigger", &Animator::ResetTrigger);
    r.op("SetBoolOn", &Animator::SetBoolOn);
    r.op("SetBoolOff", &Animator::SetBoolOff);
    r.op("Play", &Animator::Play);
}

void Animator::awake() {
    // Only an empty state is replaced, so a current state and time already filled in through the
    // reflected fields carry on where they stood.
    if (currentState.empty()) {
        currentState = defaultState.empty() && !states.empty() ? states.front().name : defaultState;
        stateTime = 0;
    }
}

void Animator::SetTrigger(std::string name) {
    if (std::find(triggers.begin(), triggers.end(), name) == triggers.end())
        triggers.push_back(std::move(name));
    wakeUpdates();
}

// No wake is needed here, since taking a trigger away cannot open a transition.
void Animator::ResetTrigger(std::string name) {
    triggers.erase(std::remove(triggers.begin(), triggers.end(), name), triggers.end());
}

void Animator::SetBool(const std::string& name, bool value) {
    auto it = std::find(booleansOn.begin(), booleansOn.end(), name);
    if (value && it == booleansOn.end()) booleansOn.push_back(name);
    if (!value && it != booleansOn.end()) booleansOn.erase(it);
    wakeUpdates();
}

bool Animator::GetBool(const std::string& name) const {
    return std::find(booleansOn.begin(), booleansOn.end(), name) != booleansOn.end();
}

// Restarts the state even when it is already the current one, and samples at once so that its
// first pose shows without waiting for an update. An unknown name leaves no clip and the pose
// unchanged.
void Animator::Play(std::string state) {
    currentState = std::move(state);
    stateTime = 0;
    wakeUpdates();
    sample();
}

const AnimationClip* Animator::currentClip() const {
    // The lookup is reused while the state's name and the address and size of both lists are the
    // same; the size counts because a list can grow without moving. The pointer leads into clips,
    // so it must not outlive a change of that list.
    const ClipCache& c = cache_;
    if (c.states == states.data() && c.stateCount == states.size() && c.clips == clips.data() &&
        c.clipCount == clips.size() && c.state == currentState)
        return c.clip;
    cache_ = {currentState,  states.data(), clips.data(),
              states.size(), clips.size(),  clipOf(currentState)};
    return cache_.clip;
}

// Nothing a frame could change: no clip plays and no transition from here can be taken
// (the conditions of takeTransition, without consuming a trigger).
bool Animator::idle() const {
    if (currentClip()) return false;
    for (const AnimatorTransition& t : transitions) {
        if (t.from != "*" && t.from != currentState) continue;
        if (!t.trigger.empty()) {
            if (std::find(triggers.begin(), triggers.end(), t.trigger) != triggers.end())
                return false;
        } else if (!t.boolean.empty()) {
            if (GetBool(t.boolean) == t.boolValue && t.to != currentState) return false;
        } else if (t.atEnd) {
            // With no clip there is no end to wait for, so takeTransition would take this one at
            // once.
            return false;
        }
    }
    return true;
}

const AnimationClip* Animator::clipOf(const std::string& state) const {
    for (const AnimatorState& s : states)
        if (s.name == state)
            for (const AnimationClip& c : clips)
                if (c.name == s.clip) return &c;
    return nullptr;
}

// Takes the first open transition in list order. Just one condition rules each: its trigger if it
// names one, else its boolean, else atEnd; with none of these it is never taken.
bool Animator::takeTransition() {
    const AnimationClip* clip = currentClip();
    for (const AnimatorTransition& t : transitions) {
        if (t.from != "*" && t.from != currentState) continue;
        bool go = false;
        if (!t.trigger.empty()) {
            auto it = std::find(triggers.begin(), triggers.end(), t.trigger);
            if (it != triggers.end()) {
                triggers.erase(it);
                go = true;
            }
        } else if (!t.boolean.empty()) {
            // Without the test of the target, a "*" transition on a boolean that stays on would
            // restart its own state on every update.
            go = GetBool(t.boolean) == t.boolValue && t.to != currentState;
        } else if (t.atEnd) {
            go = !clip || (!clip->loop && stateTime >= clip->length);
        }
        if (go) {
            currentState = t.to;
            stateTime = 0;
            return true;
        }
    }
    return false;
}

// Fires the events later than from, up to and including to, in the clip's order rather than by
// time. A from of 0 also takes in events at time 0.
void Animator::fireEvents(const AnimationClip& clip, float from, float to) {
    for (const AnimationEvent& e : clip.events)
        if ((e.time > from || (from == 0 && e.time == 0)) && e.time <= to) world().invoke(e.call);
}

void Animator::update() {
    // Transitions may follow one another within one update, as through states without a clip; the
    // limit of 8 ends the loop when they form a circle.
    for (int guard = 0; guard < 8 && takeTransition(); ++guard) {
        if (const AnimationClip* c = currentClip()) fireEvents(*c, 0, 0);
    }
    const AnimationClip* clip = currentClip();
    if (!clip) {
        if (idle()) sleepUpdates();
        return;
    }
    float before = stateTime;
    stateTime += world().deltaTime();
    if (clip->loop && clip->length > 0) {
        // At the wrap the events up to the end go first: with length 1, time 0.9 and a step of
        // 0.2, those after 0.9 up to 1 fire here, the time becomes 0.1, and the call below covers
        // 0 to 0.1.
        if (stateTime >= clip->length) {
            fireEvents(*clip, before, clip->length);
            stateTime = std::fmod(stateTime, clip->length);
            before = 0;
        }
    }
    // Once a clip that doesn't loop is over, stateTime still grows but the range is empty: from
    // 1.2 to 1 nothing fires.
    fireEvents(*clip, before, std::min(stateTime, clip->length));
    sample();
}

namespace {

// The value of a curve at time t: linear between keys for numbers, the last key reached
// for steps.
std::vector<float> valueAt(const AnimationCurve& c, float t, bool step,
                           const AnimationKey** stepKey) {
    // There must be at least one key, which sample() sees to, and the keys must be in rising time
    // order, as the search stops at the first one later than t.
    const auto& k = c.keys;
    if (t <= k.front().time || k.size() == 1) {
        *stepKey = &k.front();
        return k.front().value;
    }
    // Two keys at the same time make a jump: with keys at 0, 1 and 1, t = 1 passes both and gets
    // the last one's value.
    for (size_t i = 1; i < k.size(); ++i) {
        if (t < k[i].time) {
            *stepKey = &k[i - 1];
            if (step) return k[i - 1].value;
            // Keys at 0 and 2 with the values 10 and 20 give f = 0.25 at t = 0.5, and so 12.5.
            float span = k[i].time - k[i - 1].time;
            float f = span > 0 ? (t - k[i - 1].time) / span : 1;
            // The result has as many numbers as the earlier key; one that the later key lacks is
            // held instead of blended.
            std::vector<float> v(k[i - 1].value.size());
            for (size_t j = 0; j < v.size(); ++j)
                v[j] = lerp(k[i - 1].value[j],
                            j < k[i].value.size() ? k[i].value[j] : k[i - 1].value[j], f);
            return v;
        }
    }
    *stepKey = &k.back();
    return k.back().value;
}

// Lets a key carry fewer numbers than its property has: a position with two keeps the target's own
// z, and a color with three gets alpha 1.
float at(const std::vector<float>& v, size_t i, float fallback) {
    return i < v.size() ? v[i] : fallback;
}

} // namespace

void Animator::sample() {
    const AnimationClip* clip = currentClip();
    if (!clip) return;
    // Holds the last pose of a clip that doesn't loop while stateTime runs on past its length.
    float t = clip->loop ? stateTime : std::min(stateTime, clip->length);
    for (const AnimationCurve& c : clip->curves) {
        if (c.keys.empty()) continue;
        SceneObject* target = c.path.empty() ? &object() : object().find(c.path);
        if (!target) {
            world().log().writeOnce("anim-path:" + object().path() + "/" + c.path,
                                    "Animation of \"" + object().path() + "\" has no object \"" +
                                        c.path + "\"");
            continue;
        }
        // These two switch at a key instead of blending, and a sprite is read from the key itself,
        // not from its numbers.
        const bool step = c.property == "active" || c.property == "sprite";
        const AnimationKey* key = nullptr;
        std::vector<float> v = valueAt(c, t, step, &key);
        if (c.property == "position") {
            Vec3 p = target->localPosition();
            target->setLocalPosition({at(v, 0, p.x), at(v, 1, p.y), at(v, 2, p.z)});
        } else if (c.property == "scale") {
            Vec3 s = target->localScale();
            target->setLocalScale({at(v, 0, s.x), at(v, 1, s.y), at(v, 2, s.z)});
        } else if (c.property == "rotation") {
            target->setLocalRotation(at(v, 0, target->localRotation()));
        } else if (c.property == "active") {
            target->setActive(at(v, 0, 1) != 0);
        } else if (c.property == "sprite") {
            if (auto* r = target->get<SpriteRenderer>())
                r->sprite = key->sprite;
            else if (auto* img = target->get<Image>())
                img->sprite = key->sprite;
        } else if (c.property == "color") {
            Color col{at(v, 0, 1), at(v, 1, 1), at(v, 2, 1), at(v, 3, 1)};
            if (auto* r = target->get<SpriteRenderer>())
                r->color = col;
            else if (auto* img = target->get<Image>())
                img->color = col;
        } else if (c.property == "fill") {
            if (auto* img = target->get<Image>()) img->fillAmount = at(v, 0, img->fillAmount);
        } else {
            world().log().writeOnce("anim-prop:" + c.property,
                                    "Unknown animated property \"" + c.property + "\"");
        }
    }
}

} // namespace paw
