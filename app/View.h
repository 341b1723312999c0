// Where the world lands on the output: the main camera's orthographic mapping from world
// units to SDL pixels (origin top left, y down).
#pragma once

#include "core/World.h"

#include <SDL.h>

namespace paw::app {

struct View {
    float width = 0, height = 0; // output pixels
    float pixelsPerUnit = 1;
    Vec2 camera; // world point at the centre of the output

    static View of(const World& world, int width, int height) {
        View v;
        v.width = float(width);
        v.height = float(height);
        const Camera* cam = world.mainCamera();
        float ortho = cam && cam->orthographicSize > 0 ? cam->orthographicSize : 7.0f;
        v.pixelsPerUnit = v.height / (2 * ortho);
        if (cam) v.camera = cam->object().position().xy();
        return v;
    }
    SDL_FPoint toScreen(Vec2 world) const {
        return {(world.x - camera.x) * pixelsPerUnit + width / 2,
                height / 2 - (world.y - camera.y) * pixelsPerUnit};
    }
};

} // namespace paw::app
