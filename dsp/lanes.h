// Four frames side by side: an SSE2 vector of floats with just the operations the chain's
// formulas use, each giving in every lane the bits the scalar float operation gives
// (IEEE single precision, nothing fused, nothing approximated). The formulas are written
// once as templates over the value type and run on float and on Float4 alike.
#pragma once

#include "sanitize.h"

#include <cfloat>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VORNELLE_HAVE_FLOAT4 1
#include <emmintrin.h>
#else
#define VORNELLE_HAVE_FLOAT4 0
#endif

namespace vornelle {

// The scalar forms the templates call for float.
inline float select(bool condition, float ifTrue, float ifFalse) noexcept { return condition ? ifTrue : ifFalse; }
inline bool any(bool condition) noexcept { return condition; }
inline float clearWhere(bool condition, float x) noexcept { return condition ? 0.0f : x; }
inline float loadFrames(const float* p, float) noexcept { return *p; }
inline void storeFrames(float* p, float v) noexcept { *p = v; }
inline float frameIndices(int first, float) noexcept { return static_cast<float>(first); }

#if VORNELLE_HAVE_FLOAT4

// A lane-wise comparison result: all bits set where true.
struct Mask4 {
    __m128 bits;
};

struct Float4 {
    static constexpr int kLanes = 4;
    __m128 v;

    Float4() noexcept : v(_mm_setzero_ps()) {}
    explicit Float4(__m128 x) noexcept : v(x) {}
    Float4(float broadcast) noexcept : v(_mm_set1_ps(broadcast)) {}  // NOLINT: scalars mix in freely
};

inline Float4 operator+(Float4 a, Float4 b) noexcept { return Float4(_mm_add_ps(a.v, b.v)); }
inline Float4 operator-(Float4 a, Float4 b) noexcept { return Float4(_mm_sub_ps(a.v, b.v)); }
inline Float4 operator*(Float4 a, Float4 b) noexcept { return Float4(_mm_mul_ps(a.v, b.v)); }
inline Float4 operator/(Float4 a, Float4 b) noexcept { return Float4(_mm_div_ps(a.v, b.v)); }
// Ordered comparisons: false in a lane holding NaN, as for float.
inline Mask4 operator<(Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps(a.v, b.v) }; }
inline Mask4 operator>(Float4 a, Float4 b) noexcept { return { _mm_cmpgt_ps(a.v, b.v) }; }
inline Mask4 operator<=(Float4 a, Float4 b) noexcept { return { _mm_cmple_ps(a.v, b.v) }; }
inline Mask4 operator||(Mask4 a, Mask4 b) noexcept { return { _mm_or_ps(a.bits, b.bits) }; }
inline Mask4 operator&&(Mask4 a, Mask4 b) noexcept { return { _mm_and_ps(a.bits, b.bits) }; }

inline Float4 select(Mask4 m, Float4 ifTrue, Float4 ifFalse) noexcept
{
    return Float4(_mm_or_ps(_mm_and_ps(m.bits, ifTrue.v), _mm_andnot_ps(m.bits, ifFalse.v)));
}

inline Float4 loadFrames(const float* p, Float4) noexcept { return Float4(_mm_loadu_ps(p)); }
inline void storeFrames(float* p, Float4 x) noexcept { _mm_storeu_ps(p, x.v); }

inline Float4 fabs(Float4 x) noexcept { return Float4(_mm_andnot_ps(_mm_set1_ps(-0.0f), x.v)); }

// Lanes where m is set become +0; the rest keep their bits.
inline Float4 clearWhere(Mask4 m, Float4 x) noexcept { return Float4(_mm_andnot_ps(m.bits, x.v)); }
inline bool any(Mask4 m) noexcept { return _mm_movemask_ps(m.bits) != 0; }

// The guards of sanitize.h, lane by lane. For lo ≤ hi, min then max is limit() exactly:
// _mm_min_ps(hi, v) is "hi < v ? hi : v" (v itself when NaN), _mm_max_ps(lo, t) is
// "lo > t ? lo : t"; a v below lo passes the first untouched and the second gives lo.
inline Float4 limit(Float4 v, Float4 lo, Float4 hi) noexcept { return Float4(_mm_max_ps(lo.v, _mm_min_ps(hi.v, v.v))); }
// finiteOrZero on lanes hands back the value with its mask of finite lanes (|v| ≤ FLT_MAX
// fails for ±infinity and NaN alike) and applies the mask only when the value is used. A
// limit() straight after it clamps and masks side by side instead of one after the other,
// a shorter chain of dependent instructions with the same bits: a finite lane is clamped
// either way, and a non-finite lane ends as +0 either way (limit(0) is 0 for lo ≤ 0 ≤ hi).
struct FiniteOrZero4 {
    Float4 value;
    __m128 finite;
    operator Float4() const noexcept { return Float4(_mm_and_ps(finite, value.v)); }  // NOLINT
};

inline FiniteOrZero4 finiteOrZero(Float4 v) noexcept
{
    return { v, _mm_cmple_ps(fabs(v).v, _mm_set1_ps(FLT_MAX)) };
}

// lo ≤ 0 ≤ hi.
inline Float4 limit(FiniteOrZero4 v, Float4 lo, Float4 hi) noexcept
{
    return Float4(_mm_and_ps(v.finite, limit(v.value, lo, hi).v));
}

inline Float4 sanitize(Float4 v) noexcept { return limit(finiteOrZero(v), -1.0f, 1.0f); }

// Library functions have no vector form here: each lane makes the scalar call.
template <typename Function>
Float4 eachLane(Float4 x, Function f) noexcept
{
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, x.v);
    for (float& lane : lanes)
        lane = f(lane);
    return Float4(_mm_load_ps(lanes));
}
inline Float4 tanh(Float4 x) noexcept { return eachLane(x, [](float v) { return std::tanh(v); }); }
inline Float4 fmod(Float4 x, float d) noexcept { return eachLane(x, [d](float v) { return std::fmod(v, d); }); }
inline Float4 floor(Float4 x) noexcept { return eachLane(x, [](float v) { return std::floor(v); }); }
inline Float4 pow(float base, Float4 x) noexcept { return eachLane(x, [base](float v) { return std::pow(base, v); }); }

// The frame indices first .. first + 3, each converted to float as a single index is.
inline Float4 frameIndices(int first, Float4) noexcept
{
    return Float4(_mm_setr_ps(static_cast<float>(first), static_cast<float>(first + 1), static_cast<float>(first + 2),
                              static_cast<float>(first + 3)));
}

#endif

// Runs body(n, lanes) over frames [0, count): four frames at a time with a Float4, the
// rest one by one with a float. body loads and stores through loadFrames/storeFrames.
template <typename Body>
inline void forFrames(int count, Body&& body) noexcept
{
    int n = 0;
#if VORNELLE_HAVE_FLOAT4
    for (; n + Float4::kLanes <= count; n += Float4::kLanes)
        body(n, Float4 {});
#endif
    for (; n < count; ++n)
        body(n, 0.0f);
}

} // namespace vornelle
