// The shipped first house, opened by a session and played frame by frame with fingers at
// world points; shared by the tests that play the real content.
#pragma once

#include "core/Physics.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "input/Camera_Controller.h"
#include "input/Input_Controller.h"
#include "tools/Session.h"
#include "ui/Character_Drawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace paw::testing {

struct ShippedHouse {
    static constexpr float kFrame = 1.0f / 60.0f;
    Session session;

    explicit ShippedHouse(Vec2 resolution = {1280, 720}) {
        Session::Options options;
        options.resolution = resolution;
        options.seed = 1;
        auto error = session.open(options);
        EXPECT_EQ(error, std::nullopt) << *error;
    }
    World& world() { return session.world(); }
    Camera_Controller& camera() { return *Camera_Controller::instance; }
    Vec3 cameraAt() { return world().mainCamera()->object().position(); }
    Input_Controller& input() {
        return *world().find("PERSISTENCE/UI Manager")->get<Input_Controller>();
    }
    Character_Drawer& drawer() {
        return *world().find("PERSISTENCE/Main Camera/CharacterDrawer")->get<Character_Drawer>();
    }
    // An object by its path, or else the first object of that name (a doll moves between
    // her keeper, her drawer slot and the top level).
    SceneObject& object(const char* path) {
        SceneObject* o = world().find(path);
        for (SceneObject* each : world().objects())
            if (!o && each->name() == path) o = each;
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    std::vector<Doll_Controller*> dolls() {
        std::vector<Doll_Controller*> all;
        for (SceneObject* o : world().objects())
            if (auto* d = o->get<Doll_Controller>()) all.push_back(d);
        return all;
    }

    void frames(int n, std::vector<Touch> touches = {}) {
        for (int i = 0; i < n; ++i)
            session.step(kFrame, i == 0 ? touches : std::vector<Touch>{});
    }
    Touch finger(int id, TouchPhase phase, Vec2 at) {
        Vec3 s = world().worldToScreen({at.x, at.y, 0});
        return {id, phase, {s.x, s.y}};
    }
    // A finger carries a doll from one world point to another and lets go there.
    void carry(Vec2 from, Vec2 to) {
        frames(2, {finger(0, TouchPhase::Began, from)});
        frames(5, {finger(0, TouchPhase::Moved, to)});
        frames(1, {finger(0, TouchPhase::Ended, to)});
    }
    // The horizontal reach of the colliders tagged "CharacterDrawer".
    Aabb drawerArea() {
        Aabb area{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (SceneObject* o : world().objects()) {
            if (o->tag() != "CharacterDrawer" || !o->activeInHierarchy()) continue;
            for (Collider2D* c : o->getAll<Collider2D>()) {
                Aabb b = c->bounds();
                area.min = {std::min(area.min.x, b.min.x), std::min(area.min.y, b.min.y)};
                area.max = {std::max(area.max.x, b.max.x), std::max(area.max.y, b.max.y)};
            }
        }
        return area;
    }
};

} // namespace paw::testing
