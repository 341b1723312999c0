// The soak: `pawhouse --headless --soak FRAMES --seed S` plays the shipped content the way a
// small child does, at random, and checks the invariants (Invariants.h) after every frame.
//
// Play comes in sessions: each house in turn (or only --house) gets FRAMES frames, cut into
// sessions of at most kSessionFrames, each a fresh run of the game from its first scene at
// a screen shape of its own (wide, 16:9, 4:3), with a seed drawn from S. Everything a
// session does is a line of the runner's own script format, played through the runner, so
// the session's script is its exact replay.
//
// A monkey's action is a few script lines: a finger down on a doll (most often), a fixture,
// an on-screen button or the sky; a drag in steps across floors, stairs, the drawer and the
// screen edges; a lift, a tap, a pause short or long, the same finger put down twice, a
// burst of fingers, a scene load. Up to twelve fingers are in play; as in the window, each
// takes the lowest free id 0..9 when it comes down, and one that finds none is ignored.
//
// When a rule breaks, the soak prints the seed, the frame and the action that led there,
// shrinks the session's script to a short one that still breaks the same rule (deleting
// actions, then lines, then shortening pauses), writes it to --failure-script with the
// `#args` that replay it under `--check-invariants`, and exits 1.
#pragma once

#include "tools/Runner.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace paw {

constexpr long long kSessionFrames = 36000; // ten minutes of play

// One session of random play on a fresh game, seeded by options.seed: the actions played
// (each a few script lines, the last one cut after the line that broke a rule) and the
// first broken rule, or "" when every rule held for maxFrames frames.
struct SoakSession {
    std::vector<std::vector<std::string>> actions;
    std::string broken;
    long long frames = 0;
};
// Each action is written to journal (when given), with a blank line after it, before it
// plays: after a crash or a hang it holds the session up to the action that led there.
// With framesBefore (the frames earlier sessions played), each action comes after a comment
// with the frames played in all when it began ("# 1234 frames played"): the last one tells
// how far a run that crashed or hung got.
SoakSession playSoakSession(const Session::Options& options, long long maxFrames,
                            std::string& openError, std::ostream* journal = nullptr,
                            std::optional<long long> framesBefore = std::nullopt);

// The monkey's next count actions on the world as it stands, none of them played (loads
// only of the scene shown), as the soak would begin them with this seed.
std::vector<std::vector<std::string>> monkeyActions(World& world, uint64_t seed, int count);

// Runs the soak described by options (soak, seed, house, content); 0 when every rule held
// for every frame, 1 when one broke (the shrunk script is written), 2 for bad options.
int runSoak(const RunOptions& options, std::ostream& out, std::ostream& err);

// Replays script lines in a fresh session (plus one frame, as the runner does) and returns
// the first broken rule, or "" when every rule held.
std::string replayScript(const Session::Options& session, const std::vector<std::string>& lines);

// Shrinks a failing script: the shortest one found that still breaks a rule of the same
// kind as `broken`, within maxReplays replays.
std::vector<std::string> shrinkScript(const Session::Options& session,
                                      std::vector<std::vector<std::string>> actions,
                                      const std::string& broken, int maxReplays);

// The kind of a broken rule: its text without object names and numbers, so a shrunk
// script that breaks the same rule on another doll or frame still counts.
std::string brokenKind(const std::string& broken);

} // namespace paw
