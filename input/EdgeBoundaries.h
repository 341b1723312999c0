// The camera's horizontal travel by screen shape. A wider screen shows more of the house,
// so the travel allowed by the 4:3 limits is narrowed symmetrically.
#pragma once

#include "core/Math.h"

#include <cmath>
#include <optional>

namespace paw {

// How far each 4:3 limit moves inwards for aspect ratio r (width / height); none when r
// is not a number.
inline std::optional<float> edgeBoundaryInset(float r) {
    if (std::isnan(r)) return std::nullopt;
    if (r <= 1.4f) return 0.0f;
    if (r <= 1.6f) return 2.0f;
    if (r <= 1.8f) return 3.0f;
    return 5.0f;
}

// The limits in force for a screen of this resolution: ratio takes width / height; left
// and right take the 4:3 limits moved inwards, and stay as they were when the ratio is
// not a number.
inline void calculateEdgeBoundaries(Vec2 resolution, float left4x3, float right4x3, float& ratio,
                                    float& left, float& right) {
    ratio = resolution.x / resolution.y;
    if (auto inset = edgeBoundaryInset(ratio)) {
        left = left4x3 + *inset;
        right = right4x3 - *inset;
    }
}

} // namespace paw
