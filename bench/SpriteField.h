// A field of sprites for the draw benchmarks: a camera showing 100 screen pixels a unit at
// 1920x1080, and N sprites drawn from four SVGs of different shapes, their longer side a
// given number of pixels on screen, a tenth of them turned.
#pragma once

#include "core/CoreTypes.h"
#include "core/World.h"

#include <algorithm>
#include <random>

namespace paw::bench {

// Fills the world; returns the sprites' area on screen in pixels.
inline double populateSprites(World& world, int count, float sidePixels) {
    registerCoreTypes();
    world.setResolution({1920, 1080});
    SceneObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 0, -10});
    cam.add<Camera>().orthographicSize = 5.4f; // 100 pixels to a unit
    world.activate(cam);
    // Art sizes in SVG pixels (100 to a unit; the camera shows 100 screen pixels a unit).
    struct Kind {
        const char* sprite;
        float w, h;
    };
    const Kind kinds[] = {
        {"cat_head", 130, 130}, {"chair", 100, 150}, {"plant", 120, 170}, {"lamp", 90, 230}};
    double area = 0;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-9.4f, 9.4f), y(-5.2f, 5.2f), turn(-30, 30);
    for (int i = 0; i < count; ++i) {
        const Kind& k = kinds[i % 4];
        float scale = sidePixels / std::max(k.w, k.h);
        area += k.w * k.h * scale * scale;
        SceneObject& o = world.createObject("Prop");
        o.setLocalPosition({x(rng), y(rng), float(i % 50)});
        o.setLocalScale({scale, scale, 1});
        if (i % 10 == 0) o.setLocalRotation(turn(rng));
        o.add<SpriteRenderer>().sprite = k.sprite;
        world.activate(o);
    }
    return area;
}

} // namespace paw::bench
