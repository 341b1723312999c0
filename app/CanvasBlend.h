// Blending pictures straight onto a 32-bit software canvas, with the same arithmetic as
// SDL's software renderer (SDL_BLENDMODE_BLEND, ARGB onto ARGB), but without its
// per-call and per-pixel costs.
#pragma once

#include <cstdint>

namespace paw::app {

// One pixel of a straight-alpha source over a destination, as SDL blends it.
uint32_t blendPixel(uint32_t source, uint32_t destination);

// The loops blendBlock may take: the widest the processor has (eight pixels at a time
// with AVX2, else four with SSE2), four at a time, or one at a time. All give the same
// pixels.
enum class BlendLoop { Widest, Four, One };

// A w x h block of source pixels over the destination, row pitches in pixels.
void blendBlock(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h,
                BlendLoop loop = BlendLoop::Widest);

// Copies a w x h block (row pitches in pixels) to a destination that is not read again
// soon (the canvas after a band is drawn): where the processor can, the destination's
// old contents are not fetched into the cache first.
void writeRows(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h);

} // namespace paw::app
