// Sound: the recipes make soft, short, finite sounds, and the world's audio sources start
// and stop voices the way their play counters and flags say.
#include "app/Audio.h"
#include "core/CoreTypes.h"
#include "core/Media.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace paw;
using namespace paw::app;

namespace {

// Checks the synth's recipes by their samples, then drives audio sources in a Room and asks the
// mixer which voices live. Changes to a source or the world reach the mixer through frame, which
// steps the world and then updates the audio. Room has no output device, so its tests pull samples
// by calling mix, and 48000 of them make one second. That lets a test run a sound to its end
// without waiting.
TEST(Synth, EveryRecipeIsAShortSoftSoundThatEndsQuietly) {
    Synth synth(48000);
    for (const char* recipe : Synth::recipes()) {
        std::vector<float> s = synth.render(recipe);
        ASSERT_FALSE(s.empty()) << recipe;
        float peak = 0;
        for (float v : s) {
            ASSERT_TRUE(std::isfinite(v)) << recipe;
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.2f) << recipe << " is too quiet to hear";
        EXPECT_LE(peak, 0.5f) << recipe << " is too loud";
        EXPECT_LE(s.size(), size_t(48000 * 1.5)) << recipe << " is too long";
        EXPECT_LT(std::fabs(s.back()), 0.01f) << recipe << " ends with a click";
    }
}

TEST(Synth, ClipNamesPickARecipe) {
    // A recipe's name is found at the end of a clip name or in its middle, as in doll_squeak_2. An
    // empty or unknown name falls back to pop.
    const std::pair<const char*, const char*> cases[] = {{"chime", "chime"},
                                                         {"drawer_whoosh", "whoosh"},
                                                         {"doll_squeak_2", "squeak"},
                                                         {"", "pop"},
                                                         {"mystery", "pop"}};
    for (auto [clip, recipe] : cases)
        EXPECT_EQ(Synth::recipeFor(clip), recipe) << clip;
}

TEST(Synth, RecipesSoundDifferent) {
    Synth synth(48000);
    EXPECT_NE(synth.render("pop"), synth.render("boing"));
    EXPECT_NE(synth.render("chime"), synth.render("click"));
}

// A world with one object carrying an audio source, and audio without a device.
struct Room {
    World world;
    Audio audio{Audio::Output::None};
    // Both pointers refer into the world, so neither they nor key() may be used once a test has
    // destroyed the object.
    SceneObject* object;
    AudioSource* source;
    Room() {
        registerCoreTypes();
        object = &world.createObject("Radio");
        source = &object->add<AudioSource>();
        source->clip = "pop";
        world.activate(*object);
    }
    uint64_t key() const { return Audio::keyOf(*object, 0); }
    void frame() {
        // The world steps first, so that update sees the state this frame ends with.
        world.step(0.02f);
        audio.update(world);
    }
};

TEST(Audio, PlayStartsTheClipAndPlayAgainRestartsIt) {
    Room room;
    room.frame();
    EXPECT_FALSE(room.audio.mixer().isPlaying(room.key())) << "nothing before Play";
    room.source->Play();
    room.frame();
    EXPECT_TRUE(room.audio.mixer().isPlaying(room.key()));
    // Two calls before one frame raise the play counter twice, yet update must still leave a
    // single voice under this key.
    room.source->Play();
    room.source->Play();
    room.frame();
    EXPECT_EQ(room.audio.mixer().voiceCount(), 1u) << "a restart, not a second voice";
}

TEST(Audio, LoopStopsWithItsSourceOrItsObject) {
    struct Case {
        const char* name;
        void (*end)(Room&);
    } cases[] = {
        {"Stop", [](Room& r) { r.source->Stop(); }},
        {"Pause", [](Room& r) { r.source->Pause(); }},
        {"object inactive", [](Room& r) { r.object->setActive(false); }},
        {"object destroyed", [](Room& r) { r.world.destroy(*r.object); }},
    };
    for (const Case& c : cases) {
        Room room;
        room.source->loop = true;
        room.source->Play();
        room.frame();
        const uint64_t key = room.key();  // the object may be gone below
        std::vector<float> buffer(48000); // a whole second: a loop outlasts its clip
        room.audio.mixer().mix(buffer.data(), int(buffer.size()));
        // The loop has to be alive here; otherwise the check after c.end would also pass for a
        // voice that had simply run out.
        ASSERT_TRUE(room.audio.mixer().isPlaying(key)) << c.name;
        c.end(room);
        room.frame();
        EXPECT_FALSE(room.audio.mixer().isPlaying(key)) << c.name;
    }
}

TEST(Audio, OneShotEndsWhenItsSamplesRunOut) {
    Room room;
    room.source->Play();
    room.frame();
    std::vector<float> buffer(48000);
    room.audio.mixer().mix(buffer.data(), int(buffer.size()));
    EXPECT_GT(*std::max_element(buffer.begin(), buffer.end()), 0.1f);
    // No frame runs between mix and this check, so the mixer itself must drop a voice whose
    // samples are used up.
    EXPECT_EQ(room.audio.mixer().voiceCount(), 0u);
}

TEST(Audio, MutedMixIsSilentAndUnmutingDoesNotReplayOldSounds) {
    Room room;
    room.audio.setMuted(true);
    room.source->Play();
    room.frame();
    // Starting from ones shows that a muted mix writes zeros, rather than leaving the buffer as it
    // was.
    std::vector<float> buffer(48000, 1.0f);
    room.audio.mixer().mix(buffer.data(), int(buffer.size()));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 0; }));
    room.audio.setMuted(false);
    // The muted second used up the one-shot, so the next tenth of a second must hold nothing of
    // it.
    room.audio.mixer().mix(buffer.data(), 4800);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 4800, [](float v) { return v == 0; }));
}

TEST(Audio, WorldAudioPauseSilencesWithoutUndoingTheMute) {
    auto loud = [](Room& room) {
        // A new zeroed buffer each time, so sound from an earlier mix cannot count as loud. 2400
        // samples are a twentieth of a second.
        std::vector<float> buffer(2400);
        room.audio.mixer().mix(buffer.data(), int(buffer.size()));
        return std::any_of(buffer.begin(), buffer.end(), [](float v) { return v != 0; });
    };
    Room room;
    room.source->loop = true;
    room.source->Play();
    room.frame();
    EXPECT_TRUE(loud(room));
    room.world.setAudioPaused(true);
    room.frame();
    EXPECT_FALSE(loud(room));
    room.audio.setMuted(true);
    // The world's pause reaches the mixer at the next frame, while setMuted acts on the next mix
    // with no frame between. Lifting the pause must leave the player's mute in place, so the two
    // are kept apart.
    room.world.setAudioPaused(false);
    room.frame();
    EXPECT_FALSE(loud(room)) << "still muted by the player";
    room.audio.setMuted(false);
    EXPECT_TRUE(loud(room)) << "the loop ran on and is heard again";
}

TEST(Audio, WithoutADeviceNothingBreaks) {
    // Under the dummy driver or with no sound card there may or may not be a device;
    // either way a frame with sounds must just run.
    Audio audio;
    World world;
    SceneObject& o = world.createObject("Radio");
    AudioSource& s = o.add<AudioSource>();
    s.clip = "chime";
    world.activate(o);
    s.Play();
    world.step(0.02f);
    audio.update(world);
    // One toggle must end in muted, so a new Audio has to start unmuted whether or not a device
    // was found.
    audio.toggleMute();
    EXPECT_TRUE(audio.muted());
}

} // namespace
