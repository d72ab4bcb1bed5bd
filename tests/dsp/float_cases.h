// Shared test helpers: bit-exact float comparison, nasty input values, a seeded generator.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vornelle::test {

inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();

inline std::uint32_t bitsOf(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Same bit pattern, except that any NaN matches any NaN (payloads are not part of the contract).
inline bool sameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return bitsOf(a) == bitsOf(b);
}

inline std::string describe(float v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(v), bitsOf(v));
    return text;
}

// Hides a value from the optimiser, so that a libm call on a literal is made at run
// time rather than folded at compile time (folding may round differently from libm).
template <typename T>
T opaque(T v)
{
    volatile T hidden = v;
    return hidden;
}

inline float up(float v) { return std::nextafter(v, std::numeric_limits<float>::infinity()); }
inline float down(float v) { return std::nextafter(v, -std::numeric_limits<float>::infinity()); }

// Values that break careless float code: signed zeros, the clamp edges and their
// neighbours, the bypass threshold, denormals, huge values and non-finite ones.
inline std::vector<float> nastyFloats()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> v {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, 3.0f, -3.0f, 4.0f, -4.0f, 1000.0f,
        0.0001f, 0.72f, 0.05f, 1.95f, 0.25f, 1e-7f, 0.95f,
        1e-38f, -1e-38f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1e20f, -1e20f,
        inf, -inf, nan, -nan,
    };
    const std::size_t base = v.size();
    for (std::size_t i = 0; i < base; ++i) {
        if (std::isfinite(v[i]) && v[i] != 0.0f) {
            v.push_back(up(v[i]));
            v.push_back(down(v[i]));
        }
    }
    return v;
}

// A float drawn from a mixture: mostly the working range, sometimes far outside it,
// sometimes one of the nasty values.
class FloatSource {
public:
    explicit FloatSource(std::uint32_t seed) : engine(seed), nasty(nastyFloats()) {}

    float uniform(float lo, float hi)
    {
        return std::uniform_real_distribution<float>(lo, hi)(engine);
    }

    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }

    float anyOf(const std::vector<float>& values)
    {
        return values[static_cast<std::size_t>(integer(0, static_cast<int>(values.size()) - 1))];
    }

    // In [lo, hi] most of the time; a nasty value or a wide-range value otherwise.
    float around(float lo, float hi)
    {
        const int pick = integer(0, 9);
        if (pick < 6)
            return uniform(lo, hi);
        if (pick < 8)
            return anyOf(nasty);
        return uniform(-1.0f, 1.0f) * std::pow(10.0f, uniform(-40.0f, 38.0f));
    }

private:
    std::mt19937 engine;
    std::vector<float> nasty;
};

} // namespace vornelle::test
