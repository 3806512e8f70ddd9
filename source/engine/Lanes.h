#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/*
 * Small fixed-width vectors for the engine's loops: four floats (Float4), two doubles
 * (Double2), four 32-bit integers (Int4) and the masks their comparisons give. Every lane
 * does exactly what the scalar code would; only the few shuffles cross lanes.
 *
 * One backend is chosen at compile time: SSE2 on x86, NEON on ARM64, and otherwise (or when
 * TROXA_PLAIN_LANES is defined, as the sanitizer builds do) plain arrays that the compiler
 * sees through. min and max keep std::min and std::max's order (the first argument wins a
 * tie), so that the same formula gives the same bits in each backend and in scalar code.
 */
#if defined(TROXA_PLAIN_LANES)
 #define TROXA_LANES_PLAIN 1
#elif defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #define TROXA_LANES_SSE2 1
 #include <emmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
 #define TROXA_LANES_NEON 1
 #include <arm_neon.h>
#else
 #define TROXA_LANES_PLAIN 1
#endif

namespace troxa
{
#if TROXA_LANES_SSE2
using NativeFloat4 = __m128;
using NativeDouble2 = __m128d;
using NativeInt4 = __m128i;
using NativeMask4 = __m128;
using NativeMask2 = __m128d;
#elif TROXA_LANES_NEON
using NativeFloat4 = float32x4_t;
using NativeDouble2 = float64x2_t;
using NativeInt4 = int32x4_t;
using NativeMask4 = uint32x4_t;
using NativeMask2 = uint64x2_t;
#else
struct NativeFloat4 { float x[4]; };
struct NativeDouble2 { double x[2]; };
struct NativeInt4 { int32_t x[4]; };
struct NativeMask4 { bool x[4]; };
struct NativeMask2 { bool x[2]; };
#endif

/** Which lanes of four a comparison held for. */
struct Mask4
{
    NativeMask4 v;
};

/** Which lanes of two a comparison held for. */
struct Mask2
{
    NativeMask2 v;
};

struct Int4;
struct Double2;

//==============================================================================
struct Float4
{
    NativeFloat4 v;

    Float4() = default;
    Float4 (NativeFloat4 native) noexcept : v (native) {}

    /** The value in every lane. */
    Float4 (float x) noexcept
    {
#if TROXA_LANES_SSE2
        v = _mm_set1_ps (x);
#elif TROXA_LANES_NEON
        v = vdupq_n_f32 (x);
#else
        v = { { x, x, x, x } };
#endif
    }

    Float4 (float x0, float x1, float x2, float x3) noexcept
    {
#if TROXA_LANES_SSE2
        v = _mm_setr_ps (x0, x1, x2, x3);
#elif TROXA_LANES_NEON
        const float x[4] { x0, x1, x2, x3 };
        v = vld1q_f32 (x);
#else
        v = { { x0, x1, x2, x3 } };
#endif
    }

    static Float4 load (const float* p) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_loadu_ps (p);
#elif TROXA_LANES_NEON
        return vld1q_f32 (p);
#else
        return NativeFloat4 { { p[0], p[1], p[2], p[3] } };
#endif
    }

    /** As load, from a 16-byte aligned address. */
    static Float4 loadAligned (const float* p) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_load_ps (p);
#else
        return load (p);
#endif
    }

    void store (float* p) const noexcept
    {
#if TROXA_LANES_SSE2
        _mm_storeu_ps (p, v);
#elif TROXA_LANES_NEON
        vst1q_f32 (p, v);
#else
        for (int i = 0; i < 4; ++i)
            p[i] = v.x[i];
#endif
    }

    /** As store, to a 16-byte aligned address. */
    void storeAligned (float* p) const noexcept
    {
#if TROXA_LANES_SSE2
        _mm_store_ps (p, v);
#else
        store (p);
#endif
    }

    float lane (int i) const noexcept
    {
        alignas (16) float x[4];
        storeAligned (x);
        return x[i];
    }

    /** Lane `i` in every lane. */
    template <int i>
    Float4 broadcast() const noexcept
    {
        static_assert (i >= 0 && i < 4);
#if TROXA_LANES_SSE2
        return _mm_shuffle_ps (v, v, _MM_SHUFFLE (i, i, i, i));
#elif TROXA_LANES_NEON
        return vdupq_laneq_f32 (v, i);
#else
        return Float4 (v.x[i]);
#endif
    }

    /** Lanes 0 and 1 of a, then lanes 0 and 1 of b. */
    static Float4 lowHalves (Float4 a, Float4 b) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_movelh_ps (a.v, b.v);
#elif TROXA_LANES_NEON
        return vcombine_f32 (vget_low_f32 (a.v), vget_low_f32 (b.v));
#else
        return Float4 (a.v.x[0], a.v.x[1], b.v.x[0], b.v.x[1]);
#endif
    }

    /** Two doubles each, rounded to float: low's in lanes 0 and 1, high's in 2 and 3. */
    static Float4 fromDoubles (Double2 low, Double2 high) noexcept;

    /**
     * From four places the value there and the one after it:
     * here = (a[0], b[0], c[0], d[0]) and next = (a[1], b[1], c[1], d[1]).
     */
    static void loadPairs (const float* a, const float* b, const float* c, const float* d, Float4& here, Float4& next) noexcept
    {
#if TROXA_LANES_SSE2
        const auto pair = [] (const float* p)
        { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))); };
        const __m128 ab = _mm_unpacklo_ps (pair (a), pair (b)), cd = _mm_unpacklo_ps (pair (c), pair (d));
        here = _mm_movelh_ps (ab, cd);
        next = _mm_movehl_ps (cd, ab);
#elif TROXA_LANES_NEON
        const float32x2x2_t ab = vtrn_f32 (vld1_f32 (a), vld1_f32 (b)), cd = vtrn_f32 (vld1_f32 (c), vld1_f32 (d));
        here = vcombine_f32 (ab.val[0], cd.val[0]);
        next = vcombine_f32 (ab.val[1], cd.val[1]);
#else
        here = Float4 (a[0], b[0], c[0], d[0]);
        next = Float4 (a[1], b[1], c[1], d[1]);
#endif
    }

    /** The lanes in reverse order. */
    Float4 reversed() const noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3));
#elif TROXA_LANES_NEON
        const float32x4_t swapped = vrev64q_f32 (v);
        return vcombine_f32 (vget_high_f32 (swapped), vget_low_f32 (swapped));
#else
        return Float4 (v.x[3], v.x[2], v.x[1], v.x[0]);
#endif
    }

    /** Lanes 2 and 3 in lanes 0 and 1 (and again in 2 and 3). */
    Float4 highHalf() const noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_movehl_ps (v, v);
#elif TROXA_LANES_NEON
        return vcombine_f32 (vget_high_f32 (v), vget_high_f32 (v));
#else
        return Float4 (v.x[2], v.x[3], v.x[2], v.x[3]);
#endif
    }

    /** Eight interleaved values p[0], p[1], ... p[7]: evens = (p[0], p[2], p[4], p[6]), odds = (p[1], p[3], p[5], p[7]). */
    static void loadDeinterleaved (const float* p, Float4& evens, Float4& odds) noexcept
    {
#if TROXA_LANES_SSE2
        const __m128 low = _mm_loadu_ps (p), high = _mm_loadu_ps (p + 4);
        evens = _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
        odds = _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
#elif TROXA_LANES_NEON
        const float32x4x2_t pairs = vld2q_f32 (p);
        evens = pairs.val[0];
        odds = pairs.val[1];
#else
        evens = Float4 (p[0], p[2], p[4], p[6]);
        odds = Float4 (p[1], p[3], p[5], p[7]);
#endif
    }

    /** Stores a[0], b[0], a[1], b[1], ... a[3], b[3]. */
    static void storeInterleaved (float* p, Float4 a, Float4 b) noexcept
    {
#if TROXA_LANES_SSE2
        _mm_storeu_ps (p, _mm_unpacklo_ps (a.v, b.v));
        _mm_storeu_ps (p + 4, _mm_unpackhi_ps (a.v, b.v));
#elif TROXA_LANES_NEON
        vst2q_f32 (p, float32x4x2_t { { a.v, b.v } });
#else
        for (int i = 0; i < 4; ++i)
        {
            p[2 * i] = a.v.x[i];
            p[2 * i + 1] = b.v.x[i];
        }
#endif
    }

    /** The integers converted to float, lane by lane. */
    static Float4 fromInts (Int4 x) noexcept;

    /** The bits of the integers read as floats. */
    static Float4 fromBits (Int4 x) noexcept;

    Float4& operator+= (Float4 other) noexcept;
    Float4& operator-= (Float4 other) noexcept;
    Float4& operator*= (Float4 other) noexcept;
};

#if TROXA_LANES_PLAIN
 #define TROXA_LANEWISE4(result, expression) \
     for (int i = 0; i < 4; ++i)             \
         result.v.x[i] = (expression);      \
     return result
#endif

inline Float4 operator+ (Float4 a, Float4 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_add_ps (a.v, b.v);
#elif TROXA_LANES_NEON
    return vaddq_f32 (a.v, b.v);
#else
    Float4 r;
    TROXA_LANEWISE4 (r, a.v.x[i] + b.v.x[i]);
#endif
}

inline Float4 operator- (Float4 a, Float4 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_sub_ps (a.v, b.v);
#elif TROXA_LANES_NEON
    return vsubq_f32 (a.v, b.v);
#else
    Float4 r;
    TROXA_LANEWISE4 (r, a.v.x[i] - b.v.x[i]);
#endif
}

inline Float4 operator* (Float4 a, Float4 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_mul_ps (a.v, b.v);
#elif TROXA_LANES_NEON
    return vmulq_f32 (a.v, b.v);
#else
    Float4 r;
    TROXA_LANEWISE4 (r, a.v.x[i] * b.v.x[i]);
#endif
}

inline Float4 operator/ (Float4 a, Float4 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_div_ps (a.v, b.v);
#elif TROXA_LANES_NEON
    return vdivq_f32 (a.v, b.v);
#else
    Float4 r;
    TROXA_LANEWISE4 (r, a.v.x[i] / b.v.x[i]);
#endif
}

inline Float4& Float4::operator+= (Float4 other) noexcept { return *this = *this + other; }
inline Float4& Float4::operator-= (Float4 other) noexcept { return *this = *this - other; }
inline Float4& Float4::operator*= (Float4 other) noexcept { return *this = *this * other; }

#if TROXA_LANES_SSE2
 #define TROXA_COMPARE4(op, sse, neon) \
     inline Mask4 operator op (Float4 a, Float4 b) noexcept { return { sse (a.v, b.v) }; }
#elif TROXA_LANES_NEON
 #define TROXA_COMPARE4(op, sse, neon) \
     inline Mask4 operator op (Float4 a, Float4 b) noexcept { return { neon (a.v, b.v) }; }
#else
 #define TROXA_COMPARE4(op, sse, neon)                         \
     inline Mask4 operator op (Float4 a, Float4 b) noexcept    \
     {                                                         \
         Mask4 m;                                              \
         for (int i = 0; i < 4; ++i)                           \
             m.v.x[i] = a.v.x[i] op b.v.x[i];                  \
         return m;                                             \
     }
#endif
TROXA_COMPARE4 (<, _mm_cmplt_ps, vcltq_f32)
TROXA_COMPARE4 (<=, _mm_cmple_ps, vcleq_f32)
TROXA_COMPARE4 (>, _mm_cmpgt_ps, vcgtq_f32)
TROXA_COMPARE4 (>=, _mm_cmpge_ps, vcgeq_f32)
TROXA_COMPARE4 (==, _mm_cmpeq_ps, vceqq_f32)
#undef TROXA_COMPARE4

inline Mask4 operator& (Mask4 a, Mask4 b) noexcept
{
#if TROXA_LANES_SSE2
    return { _mm_and_ps (a.v, b.v) };
#elif TROXA_LANES_NEON
    return { vandq_u32 (a.v, b.v) };
#else
    Mask4 m;
    for (int i = 0; i < 4; ++i)
        m.v.x[i] = a.v.x[i] && b.v.x[i];
    return m;
#endif
}

/** Bit i set where lane i holds. */
inline int bitsOf (Mask4 mask) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_movemask_ps (mask.v);
#elif TROXA_LANES_NEON
    alignas (16) uint32_t lanes[4];
    vst1q_u32 (lanes, mask.v);
    return (int) ((lanes[0] & 1u) | (lanes[1] & 2u) | (lanes[2] & 4u) | (lanes[3] & 8u));
#else
    return (mask.v.x[0] ? 1 : 0) | (mask.v.x[1] ? 2 : 0) | (mask.v.x[2] ? 4 : 0) | (mask.v.x[3] ? 8 : 0);
#endif
}

/** Whether the comparison held in any lane. */
inline bool anyOf (Mask4 mask) noexcept
{
    return bitsOf (mask) != 0;
}

inline Float4 sqrt (Float4 x) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_sqrt_ps (x.v);
#elif TROXA_LANES_NEON
    return vsqrtq_f32 (x.v);
#else
    Float4 r;
    TROXA_LANEWISE4 (r, std::sqrt (x.v.x[i]));
#endif
}

/** whenTrue in the lanes where the mask holds, whenFalse elsewhere. */
inline Float4 select (Mask4 mask, Float4 whenTrue, Float4 whenFalse) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_or_ps (_mm_and_ps (mask.v, whenTrue.v), _mm_andnot_ps (mask.v, whenFalse.v));
#elif TROXA_LANES_NEON
    return vbslq_f32 (mask.v, whenTrue.v, whenFalse.v);
#else
    Float4 r;
    TROXA_LANEWISE4 (r, mask.v.x[i] ? whenTrue.v.x[i] : whenFalse.v.x[i]);
#endif
}

/** x in the lanes where the mask holds, 0 elsewhere: select (mask, x, 0) in one step. */
inline Float4 keepWhere (Mask4 mask, Float4 x) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_and_ps (mask.v, x.v);
#elif TROXA_LANES_NEON
    return vreinterpretq_f32_u32 (vandq_u32 (mask.v, vreinterpretq_u32_f32 (x.v)));
#else
    Float4 r;
    TROXA_LANEWISE4 (r, mask.v.x[i] ? x.v.x[i] : 0.0f);
#endif
}

/** std::min lane by lane: b where b < a, else a. */
inline Float4 min (Float4 a, Float4 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_min_ps (b.v, a.v);
#elif TROXA_LANES_NEON
    return vbslq_f32 (vcltq_f32 (b.v, a.v), b.v, a.v);
#else
    Float4 r;
    TROXA_LANEWISE4 (r, b.v.x[i] < a.v.x[i] ? b.v.x[i] : a.v.x[i]);
#endif
}

/** std::max lane by lane: b where a < b, else a. */
inline Float4 max (Float4 a, Float4 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_max_ps (b.v, a.v);
#elif TROXA_LANES_NEON
    return vbslq_f32 (vcltq_f32 (a.v, b.v), b.v, a.v);
#else
    Float4 r;
    TROXA_LANEWISE4 (r, a.v.x[i] < b.v.x[i] ? b.v.x[i] : a.v.x[i]);
#endif
}

/** Turns four rows of four into four columns: afterwards a holds the first lanes, b the second... */
inline void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
#if TROXA_LANES_SSE2
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
#elif TROXA_LANES_NEON
    const float32x4x2_t ab = vtrnq_f32 (a.v, b.v), cd = vtrnq_f32 (c.v, d.v);
    a = vcombine_f32 (vget_low_f32 (ab.val[0]), vget_low_f32 (cd.val[0]));
    b = vcombine_f32 (vget_low_f32 (ab.val[1]), vget_low_f32 (cd.val[1]));
    c = vcombine_f32 (vget_high_f32 (ab.val[0]), vget_high_f32 (cd.val[0]));
    d = vcombine_f32 (vget_high_f32 (ab.val[1]), vget_high_f32 (cd.val[1]));
#else
    Float4* rows[4] { &a, &b, &c, &d };
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
        {
            const float x = rows[i]->v.x[j];
            rows[i]->v.x[j] = rows[j]->v.x[i];
            rows[j]->v.x[i] = x;
        }
#endif
}

/** ((x0 + x1) + x2) + x3: the lanes summed in order. */
inline float sumInOrder (Float4 x) noexcept
{
    alignas (16) float lanes[4];
    x.storeAligned (lanes);
    return ((lanes[0] + lanes[1]) + lanes[2]) + lanes[3];
}

//==============================================================================
struct Int4
{
    NativeInt4 v;

    Int4() = default;
    Int4 (NativeInt4 native) noexcept : v (native) {}

    /** The value in every lane. */
    Int4 (int32_t x) noexcept
    {
#if TROXA_LANES_SSE2
        v = _mm_set1_epi32 (x);
#elif TROXA_LANES_NEON
        v = vdupq_n_s32 (x);
#else
        v = { { x, x, x, x } };
#endif
    }

    void storeAligned (int32_t* p) const noexcept
    {
#if TROXA_LANES_SSE2
        _mm_store_si128 (reinterpret_cast<__m128i*> (p), v);
#elif TROXA_LANES_NEON
        vst1q_s32 (p, v);
#else
        for (int i = 0; i < 4; ++i)
            p[i] = v.x[i];
#endif
    }

    int32_t lane (int i) const noexcept
    {
        alignas (16) int32_t x[4];
        storeAligned (x);
        return x[i];
    }

    /** Four floats' bits. */
    static Int4 bitsOf (const float* p) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
#elif TROXA_LANES_NEON
        return vreinterpretq_s32_f32 (vld1q_f32 (p));
#else
        NativeInt4 bits;
        std::memcpy (bits.x, p, sizeof bits.x);
        return bits;
#endif
    }

    /** Each lane shifted right by n bits, zeros coming in (a logical shift). */
    template <int n>
    Int4 shiftedRight() const noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_srli_epi32 (v, n);
#elif TROXA_LANES_NEON
        return vreinterpretq_s32_u32 (vshrq_n_u32 (vreinterpretq_u32_s32 (v), n));
#else
        return NativeInt4 { { (int32_t) ((uint32_t) v.x[0] >> n), (int32_t) ((uint32_t) v.x[1] >> n),
                              (int32_t) ((uint32_t) v.x[2] >> n), (int32_t) ((uint32_t) v.x[3] >> n) } };
#endif
    }

    /** Lanes 0 and 1 of a, then lanes 0 and 1 of b. */
    static Int4 lowHalves (Int4 a, Int4 b) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_unpacklo_epi64 (a.v, b.v);
#elif TROXA_LANES_NEON
        return vcombine_s32 (vget_low_s32 (a.v), vget_low_s32 (b.v));
#else
        return NativeInt4 { { a.v.x[0], a.v.x[1], b.v.x[0], b.v.x[1] } };
#endif
    }
};

inline Int4 operator& (Int4 a, Int4 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_and_si128 (a.v, b.v);
#elif TROXA_LANES_NEON
    return vandq_s32 (a.v, b.v);
#else
    Int4 r;
    TROXA_LANEWISE4 (r, a.v.x[i] & b.v.x[i]);
#endif
}

inline Int4 operator| (Int4 a, Int4 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_or_si128 (a.v, b.v);
#elif TROXA_LANES_NEON
    return vorrq_s32 (a.v, b.v);
#else
    Int4 r;
    TROXA_LANEWISE4 (r, a.v.x[i] | b.v.x[i]);
#endif
}

inline Mask4 operator> (Int4 a, Int4 b) noexcept
{
#if TROXA_LANES_SSE2
    return { _mm_castsi128_ps (_mm_cmpgt_epi32 (a.v, b.v)) };
#elif TROXA_LANES_NEON
    return { vcgtq_s32 (a.v, b.v) };
#else
    Mask4 m;
    for (int i = 0; i < 4; ++i)
        m.v.x[i] = a.v.x[i] > b.v.x[i];
    return m;
#endif
}

inline Mask4 operator< (Int4 a, Int4 b) noexcept
{
    return b > a;
}

inline Float4 Float4::fromInts (Int4 x) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_cvtepi32_ps (x.v);
#elif TROXA_LANES_NEON
    return vcvtq_f32_s32 (x.v);
#else
    return Float4 ((float) x.v.x[0], (float) x.v.x[1], (float) x.v.x[2], (float) x.v.x[3]);
#endif
}

inline Float4 Float4::fromBits (Int4 x) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_castsi128_ps (x.v);
#elif TROXA_LANES_NEON
    return vreinterpretq_f32_s32 (x.v);
#else
    NativeFloat4 floats;
    std::memcpy (floats.x, x.v.x, sizeof floats.x);
    return floats;
#endif
}

//==============================================================================
struct Double2
{
    NativeDouble2 v;

    Double2() = default;
    Double2 (NativeDouble2 native) noexcept : v (native) {}

    /** The value in both lanes. */
    Double2 (double x) noexcept
    {
#if TROXA_LANES_SSE2
        v = _mm_set1_pd (x);
#elif TROXA_LANES_NEON
        v = vdupq_n_f64 (x);
#else
        v = { { x, x } };
#endif
    }

    Double2 (double x0, double x1) noexcept
    {
#if TROXA_LANES_SSE2
        v = _mm_setr_pd (x0, x1);
#elif TROXA_LANES_NEON
        v = vcombine_f64 (vdup_n_f64 (x0), vdup_n_f64 (x1));
#else
        v = { { x0, x1 } };
#endif
    }

    static Double2 load (const double* p) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_loadu_pd (p);
#elif TROXA_LANES_NEON
        return vld1q_f64 (p);
#else
        return NativeDouble2 { { p[0], p[1] } };
#endif
    }

    /** As load, from a 16-byte aligned address. */
    static Double2 loadAligned (const double* p) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_load_pd (p);
#else
        return load (p);
#endif
    }

    void store (double* p) const noexcept
    {
#if TROXA_LANES_SSE2
        _mm_storeu_pd (p, v);
#elif TROXA_LANES_NEON
        vst1q_f64 (p, v);
#else
        p[0] = v.x[0];
        p[1] = v.x[1];
#endif
    }

    /** As store, to a 16-byte aligned address. */
    void storeAligned (double* p) const noexcept
    {
#if TROXA_LANES_SSE2
        _mm_store_pd (p, v);
#else
        store (p);
#endif
    }

    double lane (int i) const noexcept
    {
        alignas (16) double x[2];
        storeAligned (x);
        return x[i];
    }

    /** Truncated toward zero, in lanes 0 and 1 (2 and 3 hold 0); for values below 2^31 in size. */
    Int4 truncateToInt() const noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_cvttpd_epi32 (v);
#elif TROXA_LANES_NEON
        return vcombine_s32 (vmovn_s64 (vcvtq_s64_f64 (v)), vdup_n_s32 (0));
#else
        return NativeInt4 { { (int32_t) v.x[0], (int32_t) v.x[1], 0, 0 } };
#endif
    }

    /** Lanes 0 and 1 of the integers. */
    static Double2 fromInts (Int4 x) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_cvtepi32_pd (x.v);
#elif TROXA_LANES_NEON
        return vcvtq_f64_s64 (vmovl_s32 (vget_low_s32 (x.v)));
#else
        return NativeDouble2 { { (double) x.v.x[0], (double) x.v.x[1] } };
#endif
    }

    /** Toward zero to a whole number, for values below 2^31 in size. */
    Double2 truncated() const noexcept { return fromInts (truncateToInt()); }

    /** Lanes 0 and 1 of the floats, widened (exactly). */
    static Double2 fromLowFloats (Float4 x) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_cvtps_pd (x.v);
#elif TROXA_LANES_NEON
        return vcvt_f64_f32 (vget_low_f32 (x.v));
#else
        return Double2 ((double) x.v.x[0], (double) x.v.x[1]);
#endif
    }

    /** Two floats, widened (exactly). */
    static Double2 fromFloats (float x0, float x1) noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_cvtps_pd (_mm_setr_ps (x0, x1, 0.0f, 0.0f));
#else
        return Double2 ((double) x0, (double) x1);
#endif
    }

    /** Each lane rounded to float, in lanes 0 and 1 (2 and 3 hold 0). */
    Float4 toFloats() const noexcept;

    /** Each lane rounded to float and widened back: what a float in between would keep. */
    Double2 roundedToFloat() const noexcept
    {
#if TROXA_LANES_SSE2
        return _mm_cvtps_pd (_mm_cvtpd_ps (v));
#elif TROXA_LANES_NEON
        return vcvt_f64_f32 (vcvt_f32_f64 (v));
#else
        float rounded[2] { (float) v.x[0], (float) v.x[1] };
 #if defined(__GNUC__)
        // GCC 12's SLP vectoriser drops the round trip through float at -O3: the floats go
        // through memory it cannot see.
        asm ("" : "+m" (rounded));
 #endif
        return NativeDouble2 { { (double) rounded[0], (double) rounded[1] } };
#endif
    }

    Double2& operator+= (Double2 other) noexcept;
    Double2& operator-= (Double2 other) noexcept;
};

#if TROXA_LANES_PLAIN
 #define TROXA_LANEWISE2(result, expression) \
     for (int i = 0; i < 2; ++i)             \
         result.v.x[i] = (expression);      \
     return result
#endif

inline Double2 operator+ (Double2 a, Double2 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_add_pd (a.v, b.v);
#elif TROXA_LANES_NEON
    return vaddq_f64 (a.v, b.v);
#else
    Double2 r;
    TROXA_LANEWISE2 (r, a.v.x[i] + b.v.x[i]);
#endif
}

inline Double2 operator- (Double2 a, Double2 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_sub_pd (a.v, b.v);
#elif TROXA_LANES_NEON
    return vsubq_f64 (a.v, b.v);
#else
    Double2 r;
    TROXA_LANEWISE2 (r, a.v.x[i] - b.v.x[i]);
#endif
}

inline Double2 operator* (Double2 a, Double2 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_mul_pd (a.v, b.v);
#elif TROXA_LANES_NEON
    return vmulq_f64 (a.v, b.v);
#else
    Double2 r;
    TROXA_LANEWISE2 (r, a.v.x[i] * b.v.x[i]);
#endif
}

inline Double2 operator/ (Double2 a, Double2 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_div_pd (a.v, b.v);
#elif TROXA_LANES_NEON
    return vdivq_f64 (a.v, b.v);
#else
    Double2 r;
    TROXA_LANEWISE2 (r, a.v.x[i] / b.v.x[i]);
#endif
}

inline Double2& Double2::operator+= (Double2 other) noexcept { return *this = *this + other; }
inline Double2& Double2::operator-= (Double2 other) noexcept { return *this = *this - other; }

#if TROXA_LANES_SSE2
 #define TROXA_COMPARE2(op, sse, neon) \
     inline Mask2 operator op (Double2 a, Double2 b) noexcept { return { sse (a.v, b.v) }; }
#elif TROXA_LANES_NEON
 #define TROXA_COMPARE2(op, sse, neon) \
     inline Mask2 operator op (Double2 a, Double2 b) noexcept { return { neon (a.v, b.v) }; }
#else
 #define TROXA_COMPARE2(op, sse, neon)                         \
     inline Mask2 operator op (Double2 a, Double2 b) noexcept  \
     {                                                         \
         Mask2 m;                                              \
         for (int i = 0; i < 2; ++i)                           \
             m.v.x[i] = a.v.x[i] op b.v.x[i];                  \
         return m;                                             \
     }
#endif
TROXA_COMPARE2 (<, _mm_cmplt_pd, vcltq_f64)
TROXA_COMPARE2 (>=, _mm_cmpge_pd, vcgeq_f64)
#undef TROXA_COMPARE2

inline Double2 sqrt (Double2 x) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_sqrt_pd (x.v);
#elif TROXA_LANES_NEON
    return vsqrtq_f64 (x.v);
#else
    Double2 r;
    TROXA_LANEWISE2 (r, std::sqrt (x.v.x[i]));
#endif
}

/** std::max lane by lane: b where a < b, else a (so a NaN in b gives a). */
inline Double2 max (Double2 a, Double2 b) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_max_pd (b.v, a.v);
#elif TROXA_LANES_NEON
    return vbslq_f64 (vcltq_f64 (a.v, b.v), b.v, a.v);
#else
    Double2 r;
    TROXA_LANEWISE2 (r, a.v.x[i] < b.v.x[i] ? b.v.x[i] : a.v.x[i]);
#endif
}

/** x in the lanes where the mask holds, 0 elsewhere. */
inline Double2 keepWhere (Mask2 mask, Double2 x) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_and_pd (mask.v, x.v);
#elif TROXA_LANES_NEON
    return vreinterpretq_f64_u64 (vandq_u64 (mask.v, vreinterpretq_u64_f64 (x.v)));
#else
    Double2 r;
    TROXA_LANEWISE2 (r, mask.v.x[i] ? x.v.x[i] : 0.0);
#endif
}

/** Whether the comparison held in any lane. */
inline bool anyOf (Mask2 mask) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_movemask_pd (mask.v) != 0;
#elif TROXA_LANES_NEON
    return vmaxvq_u32 (vreinterpretq_u32_u64 (mask.v)) != 0;
#else
    return mask.v.x[0] || mask.v.x[1];
#endif
}

inline Float4 Float4::fromDoubles (Double2 low, Double2 high) noexcept
{
#if TROXA_LANES_SSE2
    return _mm_movelh_ps (_mm_cvtpd_ps (low.v), _mm_cvtpd_ps (high.v));
#elif TROXA_LANES_NEON
    return vcombine_f32 (vcvt_f32_f64 (low.v), vcvt_f32_f64 (high.v));
#else
    return Float4 ((float) low.v.x[0], (float) low.v.x[1], (float) high.v.x[0], (float) high.v.x[1]);
#endif
}

inline Float4 Double2::toFloats() const noexcept
{
#if TROXA_LANES_SSE2
    return _mm_cvtpd_ps (v);
#elif TROXA_LANES_NEON
    return vcombine_f32 (vcvt_f32_f64 (v), vdup_n_f32 (0.0f));
#else
    return Float4 ((float) v.x[0], (float) v.x[1], 0.0f, 0.0f);
#endif
}

#undef TROXA_LANEWISE4
#undef TROXA_LANEWISE2
} // namespace troxa
