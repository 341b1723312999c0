// The canvas blend: AVX2 over eight pixels at a time where the processor has it, else
// SSE2 over four, with a plain fallback.
#include "app/CanvasBlend.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define PAW_BLEND_AVX2 1
#endif

namespace paw::app {

// Each colour channel becomes (s * a >> 8) + (d * (255 - a) >> 8) and alpha (255 * a >>
// 8) + (da * (255 - a) >> 8); a fully clear source leaves the destination and an opaque
// one replaces it.
uint32_t blendPixel(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
        uint32_t sa = shift == 24 ? 255 : a;
        uint32_t v = ((sc * sa) >> 8) + ((dc * (255 - a)) >> 8);
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

#if defined(__SSE2__)
namespace {

// Four source pixels over four destination pixels.
inline __m128i blendFour(__m128i sv, __m128i dv) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a32 = _mm_srli_epi32(sv, 24);
    const __m128i clear = _mm_cmpeq_epi32(a32, zero);
    const __m128i opaque = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    const __m128i ff = _mm_set1_epi16(0x00ff);
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    // Eight 16-bit channels (two pixels) blended.
    auto half = [&](__m128i s16, __m128i d16) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xff), 0xff);
        __m128i sa = _mm_or_si128(a, alphaLane);
        __m128i inv = _mm_xor_si128(a, ff);
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, sa), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(d16, inv), 8));
    };
    __m128i lo = half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
    __m128i hi = half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
    __m128i mixed = _mm_packus_epi16(lo, hi);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(opaque, sv), _mm_and_si128(clear, dv)),
                        _mm_andnot_si128(_mm_or_si128(opaque, clear), mixed));
}

} // namespace
#endif

#if PAW_BLEND_AVX2
#if !defined(__clang__)
// AVX values passed between the functions below only, all compiled for AVX2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
namespace {

#define PAW_AVX2 __attribute__((target("avx2")))

// Sixteen 16-bit channels (four pixels, two in each 128-bit lane) blended: s16 with its
// alpha channel made 255, so that the alpha's product 255 * a comes out of the same
// multiply by a as the colours' s * a; a16 the source alpha in every channel.
PAW_AVX2 inline __m256i blendHalf(__m256i s16, __m256i a16, __m256i d16) {
    __m256i inv = _mm256_xor_si256(a16, _mm256_set1_epi16(0x00ff));
    return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s16, a16), 8),
                            _mm256_srli_epi16(_mm256_mullo_epi16(d16, inv), 8));
}

// Eight source pixels over eight destination pixels: blendFour's arithmetic in both
// 128-bit lanes (every unpack, shuffle and pack stays within its lane).
PAW_AVX2 inline __m256i blendEight(__m256i sv, __m256i dv) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(int(0xff000000u));
    const __m256i a32 = _mm256_srli_epi32(sv, 24);
    const __m256i clear = _mm256_cmpeq_epi32(a32, zero);
    const __m256i opaque = _mm256_cmpeq_epi32(a32, _mm256_set1_epi32(255));
    // Each pixel's alpha byte spread over its four 16-bit channels (-1: a zero byte).
    const __m256i lowAlpha =
        _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3,
                         -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i highAlpha =
        _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11,
                         -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m256i s255 = _mm256_or_si256(sv, alpha);
    __m256i lo = blendHalf(_mm256_unpacklo_epi8(s255, zero), _mm256_shuffle_epi8(sv, lowAlpha),
                           _mm256_unpacklo_epi8(dv, zero));
    __m256i hi = blendHalf(_mm256_unpackhi_epi8(s255, zero), _mm256_shuffle_epi8(sv, highAlpha),
                           _mm256_unpackhi_epi8(dv, zero));
    __m256i mixed = _mm256_packus_epi16(lo, hi);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, dv, clear), sv, opaque);
}

// Eight clear pixels are skipped and eight opaque ones copied, as blendBlock's four-pixel
// loop does; the rest are blended.
PAW_AVX2 void blendBlockAvx2(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w,
                             int h) {
    for (int y = 0; y < h; ++y) {
        const uint32_t* s = src + size_t(y) * srcPitch;
        uint32_t* d = dst + size_t(y) * dstPitch;
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
            const __m256i alpha = _mm256_set1_epi32(int(0xff000000u));
            if (_mm256_testz_si256(sv, alpha)) continue;
            if (_mm256_testc_si256(sv, alpha)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), sv);
                continue;
            }
            __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), blendEight(sv, dv));
        }
        // The last pixels four, then one at a time, in the same lanes.
        for (; x + 4 <= w; x += 4) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), blendFour(sv, dv));
        }
        for (; x < w; ++x) {
            const __m128i sv = _mm_cvtsi32_si128(int(s[x])), dv = _mm_cvtsi32_si128(int(d[x]));
            d[x] = uint32_t(_mm_cvtsi128_si32(blendFour(sv, dv)));
        }
    }
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

} // namespace
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

void blendBlock(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h,
                BlendLoop loop) {
#if PAW_BLEND_AVX2
    if (loop == BlendLoop::Widest && kHasAvx2) {
        blendBlockAvx2(src, srcPitch, dst, dstPitch, w, h);
        return;
    }
#endif
    for (int y = 0; y < h; ++y) {
        const uint32_t* s = src + size_t(y) * srcPitch;
        uint32_t* d = dst + size_t(y) * dstPitch;
        int x = 0;
#if defined(__SSE2__)
        for (; loop != BlendLoop::One && x + 4 <= w; x += 4) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            __m128i a32 = _mm_srli_epi32(sv, 24);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a32, _mm_setzero_si128())) == 0xffff) continue;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a32, _mm_set1_epi32(255))) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), sv);
                continue;
            }
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), blendFour(sv, dv));
        }
        // The last pixels one at a time, in the same lanes.
        for (; loop != BlendLoop::One && x < w; ++x) {
            const __m128i sv = _mm_cvtsi32_si128(int(s[x])), dv = _mm_cvtsi32_si128(int(d[x]));
            d[x] = uint32_t(_mm_cvtsi128_si32(blendFour(sv, dv)));
        }
#endif
        for (; x < w; ++x)
            d[x] = blendPixel(s[x], d[x]);
    }
}

void writeRows(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const uint32_t* s = src + size_t(y) * srcPitch;
        uint32_t* d = dst + size_t(y) * dstPitch;
        int x = 0;
#if defined(__SSE2__)
        // Plain stores up to a 16-byte boundary, then streaming stores, which go to
        // memory whole without a read of what they replace.
        for (; x < w && reinterpret_cast<uintptr_t>(d + x) % 16 != 0; ++x)
            d[x] = s[x];
        for (; x + 4 <= w; x += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + x),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)));
#endif
        for (; x < w; ++x)
            d[x] = s[x];
    }
#if defined(__SSE2__)
    // The streamed pixels are in memory before anything else this thread does.
    _mm_sfence();
#endif
}

} // namespace paw::app
