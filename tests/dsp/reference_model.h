// An independent, deliberately naive transcription of the signal formulas for exactness tests.
//
// Every intermediate result is stored into a volatile float, which forces it to be
// rounded to single precision after each individual operation and forbids the compiler
// from fusing a multiply into the following add or from reordering anything. The code
// under test must agree with this bit for bit, in any build type and on any target.
#pragma once

#include <math.h>

#include <cmath>
#include <limits>

namespace vornelle::test::ref {

using vf = volatile float;

// The platform's maths functions, called through volatile pointers so the compiler can
// neither fold them at compile time nor swap them for a relative (powf(2, x) for exp2f).
inline float libTanh(float x) { float (*volatile f)(float) = ::tanhf; return f(x); }
inline float libSin(float x) { float (*volatile f)(float) = ::sinf; return f(x); }
inline float libFloor(float x) { float (*volatile f)(float) = ::floorf; return f(x); }
inline float libFmod(float x, float y) { float (*volatile f)(float, float) = ::fmodf; return f(x, y); }
// Every power in the model goes through this one: 175^t for the rate, 10^(dB/20) for the gain and
// 2^x for the filter swing.
inline float libPow(float x, float y) { float (*volatile f)(float, float) = ::powf; return f(x, y); }

// This float is exactly twice the one below, and it must equal the constant in the code under test
// bit for bit, or every wrapped phase would differ.
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

// A NaN is the only value unequal to itself, so the first comparison rejects it. Building with
// options that let the compiler assume finite maths could remove this test.
inline bool isFinite(float v)
{
    return v == v && v != std::numeric_limits<float>::infinity() && v != -std::numeric_limits<float>::infinity();
}

// Below lo gives lo, else above hi gives hi (a NaN passes).
inline float clampTo(float v, float lo, float hi)
{
    // The lower limit is tested first, so it wins for a small v even when hi is below lo. Callers
    // that can't accept a NaN test isFinite before calling.
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

inline float guard(float v)
{
    // The finite test comes before the clamp, so infinity becomes 0 and not full scale.
    if (!isFinite(v))
        return 0.0f;
    return clampTo(v, -1.0f, 1.0f);
}

inline float softClip(float v)
{
    // Computes m(27 + m²) / (27 + 9m²). At m = 3 that is 108 / 108 = 1, and at the limit of 4 it
    // is 172 / 171, about 1.006, so the result can slightly exceed 1.
    const float m = isFinite(v) ? clampTo(v, -4.0f, 4.0f) : 0.0f;
    vf mm = m * m;
    vf mm27 = mm + 27.0f;
    vf num = mm27 * m;
    vf m9 = 9.0f * m;
    vf m9m = m9 * m;
    vf den = m9m + 27.0f;
    vf result = num / den;
    return result;
}

inline float saturate(float x, float amount, int type)
{
    // The input is limited to [-1, 1] before any curve, so gain applied earlier clips here first.
    const float c = isFinite(x) ? clampTo(x, -1.0f, 1.0f) : 0.0f;
    if (amount < 0.0f)
        return c;
    float a = amount;
    if (a > 1.0f)
        a = 1.0f;
    // At or below this drive the limited input is returned without a curve, which also keeps the
    // formulas below away from zero drive.
    if (a <= 0.0001f)
        return c;
    // Type numbers below 0 use shape 0 and those above 6 use shape 6, which matches no branch and
    // returns the limited input.
    const int shape = type < 0 ? 0 : (type > 6 ? 6 : type);

    // Dividing by tanh(k) keeps full scale at full scale: an input of ±1 gives ±1 at every drive.
    // At drive 0.5, k is 4.
    if (shape == 0) {
        vf a6 = 6.0f * a;
        vf k = a6 + 1.0f;
        vf kc = k * c;
        vf top = libTanh(kc);
        vf bottom = libTanh(k);
        vf result = top / bottom;
        return result;
    }
    // The bias makes the curve asymmetric, so silence doesn't map to zero: at full drive an input
    // of 0 gives softClip(0.12) · 0.82, about 0.098.
    if (shape == 1) {
        vf a9 = 9.0f * a;
        vf gainTerm = a9 + 1.0f;
        vf driven = gainTerm * c;
        vf bias = 0.12f * a;
        vf biased = driven + bias;
        vf trimA = 0.18f * a;
        vf trim = 1.0f - trimA;
        vf shaped = softClip(biased);
        vf result = shaped * trim;
        return result;
    }
    // At full drive d is 24, so u is 24.33c and r is 24. Dividing by softClip(r) normalises the
    // clipped signal, and the last three steps blend from u to it by drive. At very low drive the
    // output stays near u, about a third of the input.
    if (shape == 2) {
        vf a2 = a * a;
        vf a4 = a2 * a2;
        vf a5 = a4 * a;
        vf a5x24 = a5 * 24.0f;
        vf halfA = 0.5f * a;
        vf inner = a5x24 - halfA;
        vf innerA2 = inner * a2;
        vf halfA2 = 0.5f * a;
        vf d = innerA2 + halfA2;
        vf gainTerm = d + 0.33f;
        vf u = gainTerm * c;
        vf twoMinusA = 2.0f - a;
        vf t1 = twoMinusA * a;
        vf dMinus = d - 0.33f;
        vf t2 = t1 * dMinus;
        vf r = t2 + 0.33f;
        vf sr = softClip(r);
        vf n = 1.0f / sr;
        vf su = softClip(u);
        vf sun = su * n;
        vf diff = sun - u;
        vf faded = diff * a;
        vf result = faded + u;
        return result;
    }
    if (shape == 3) {
        vf a7 = 7.0f * a;
        vf gainTerm = a7 + 1.0f;
        vf g = gainTerm * c;
        vf p = g + 3.0f;
        vf rem = libFmod(p, 4.0f);
        float w = rem - 2.0f;
        if (w > 1.0f) {
            vf reflected = 2.0f - w;
            w = reflected;
        }
        if (w < -1.0f) {
            vf reflected = -2.0f - w;
            w = reflected;
        }
        // Lowers the level as drive rises, down to 0.65 at full drive.
        vf trimA = 0.35f * a;
        vf trim = 1.0f - trimA;
        vf shaped = softClip(w);
        vf result = shaped * trim;
        return result;
    }
    // Below the limit the gain cancels out and the signal passes at unity. At drive 0.5, k is
    // 3.25, so the output is held within 0.95 / 3.25, about ±0.292.
    if (shape == 4) {
        vf a45 = 4.5f * a;
        vf k = a45 + 1.0f;
        vf kc = k * c;
        const float clipped = clampTo(kc, -0.95f, 0.95f);
        vf result = clipped / k;
        return result;
    }
    // Adds 1.4 · a · (c - c³), which is zero at 0 and ±1 and lifts the levels between. At full
    // drive c = 0.5 becomes 0.5 + 0.525 = 1.025 before the soft clip.
    if (shape == 5) {
        vf cc = c * c;
        vf ccc = cc * c;
        vf cubic = c - ccc;
        vf scaled = cubic * a;
        vf bent = scaled * 1.4f;
        vf sum = bent + c;
        return softClip(sum);
    }
    return c;
}

struct Svf {
    float low = 0.0f;
    float band = 0.0f;
};

inline float filter(Svf& s, float x, float g, float resonance, bool highPass)
{
    const float v = isFinite(x) ? clampTo(x, -1.0f, 1.0f) : 0.0f;
    const float G = clampTo(g, 0.0f, 0.72f);
    vf r145 = 1.45f * resonance;
    vf kRaw = 1.65f - r145;
    // Resonance lowers the damping: 0 gives 1.65 and 1 gives 0.2. The floor of 0.05 keeps some
    // damping for settings beyond that.
    const float k = clampTo(kRaw, 0.05f, 1.95f);
    // Taken before any update: low and high both use the band value of the previous sample, and
    // the new band is written last. Reordering these steps changes the filter.
    const float previousBand = s.band;

    vf gb = G * previousBand;
    vf lowSum = s.low + gb;
    // State that isn't finite is reset to 0 and the rest is held within ±2, so one bad sample
    // can't remain in the feedback.
    const float low = isFinite(lowSum) ? clampTo(lowSum, -2.0f, 2.0f) : 0.0f;
    s.low = low;
    vf kb = k * previousBand;
    vf vkb = v - kb;
    vf high = vkb - low;
    vf gh = G * high;
    vf bandSum = previousBand + gh;
    s.band = isFinite(bandSum) ? clampTo(bandSum, -2.0f, 2.0f) : 0.0f;
    const float out = highPass ? static_cast<float>(high) : low;
    return guard(out);
}

inline float coefficient(float fc, float fs)
{
    vf ceiling = 0.2f * fs;
    // The ceiling is a fifth of the sample rate. Below 50 Hz it falls under the floor of 10, and
    // then the order of the tests in clampTo decides the result.
    const float c = clampTo(fc, 10.0f, ceiling);
    vf cpi = c * pi;
    vf angle = cpi / fs;
    vf sine = libSin(angle);
    // The coefficient is 2 · sin(π · fc / fs). At 44100 Hz, 1000 Hz gives about 0.142, and the cap
    // of 0.72 is reached near 5170 Hz.
    vf twice = 2.0f * sine;
    return clampTo(twice, 0.0f, 0.72f);
}

// Nearest integer, halves away from zero, done in double where float + 0.5 is exact.
// NaN and out-of-range values follow the chain's documented choice (-1, ±1e6).
inline int nearest(float v)
{
    // Converting a NaN or an out-of-range value to int is undefined, so both are dealt with before
    // the cast.
    if (v != v)
        return -1;
    const double d = clampTo(v, -1.0e6f, 1.0e6f);
    // Negative values are mirrored first, so 2.5 gives 3 and -2.5 gives -3. In float, the value
    // just below 0.5 plus 0.5 would round up to 1.
    return static_cast<int>(d >= 0.0 ? std::floor(d + 0.5) : -std::floor(-d + 0.5));
}

struct Lfo {
    float start = 0.0f;
    float increment = 0.0f;
    float depth = 0.0f;
    float sign = 1.0f;
    bool active = false;
};

inline Lfo lfoSetup(float time, float motion, float fs, float phase)
{
    Lfo l;
    vf t1 = time + 1.0f;
    vf t2 = t1 * 0.5f;
    // Time -1 to 1 maps to 0 to 1. A NaN passes the clamp and makes the increment NaN, which
    // lfoAdvance later turns into a phase of 0.
    const float t = clampTo(t2, 0.0f, 1.0f);
    vf p = libPow(175.0f, t);
    vf rate = p * 0.04f;
    vf rate2pi = rate * twoPi;
    vf inc = rate2pi / fs;
    l.start = phase;
    l.increment = inc;
    l.depth = std::fabs(motion);
    l.sign = motion < 0.0f ? -1.0f : 1.0f;
    l.active = l.depth > 0.0001f;
    return l;
}

inline float lfoValue(const Lfo& l, int n)
{
    // The phase is worked out from the frame number each time and not accumulated, so rounding
    // doesn't build up and frames can be read in any order.
    vf nf = static_cast<float>(n);
    vf step = nf * l.increment;
    vf phase = step + l.start;
    vf cycles = phase / twoPi;
    // floor rather than truncation keeps a negative phase on the wave: -0.25 cycles gives a
    // fraction of 0.75.
    vf whole = libFloor(cycles);
    vf frac = cycles - whole;
    float triangle;
    // The two lines meet at the peak: at 0.5 both give 1. The value is -1 at the start of the
    // cycle and returns to -1 at its end.
    if (frac < 0.5f) {
        vf f4 = 4.0f * frac;
        vf t = f4 - 1.0f;
        triangle = t;
    } else {
        vf f4 = 4.0f * frac;
        vf t = 3.0f - f4;
        triangle = t;
    }
    vf signed_ = triangle * l.sign;
    vf value = signed_ * l.depth;
    return value;
}

// The phase after a block, wrapped by plain repeated subtraction. Non-finite restarts at
// 0; callers keep the phase a sane size, the cap only stops a broken test from hanging.
inline float lfoAdvance(const Lfo& l, int numSamples)
{
    vf nf = static_cast<float>(numSamples);
    vf step = nf * l.increment;
    vf sum = step + l.start;
    float phase = sum;
    if (!isFinite(phase))
        return 0.0f;
    long guardSteps = 0;
    // A negative phase is left as it is, since only values of 2π or more are reduced.
    while (phase >= twoPi) {
        vf next = phase - twoPi;
        phase = next;
        // NaN can't equal a wrapped phase, so reaching the cap fails the comparison that called
        // this.
        if (++guardSteps > 100000000L)
            return std::numeric_limits<float>::quiet_NaN();
    }
    return phase;
}

struct Modulated {
    float hp, lp, drive, width;
};

inline Modulated lfoApply(float hpCoeff, float lpCoeff, float drive, float wide, bool hpOff, bool lpOff,
                          int target, float modValue)
{
    // Starts from the base values, so whatever the target doesn't touch keeps its exact bits. An
    // unknown target returns them all.
    Modulated m { hpCoeff, lpCoeff, drive, wide };
    if (target == 0 || target == 1 || target == 2) {
        vf exponent = modValue * 2.25f;
        vf ratio = libPow(2.0f, exponent);
        // Target 0 moves both filters, 1 only the highpass and 2 only the lowpass. A filter that
        // is off is skipped, so the swing can't give it a new coefficient.
        if (target != 2 && !hpOff) {
            vf hp = ratio * hpCoeff;
            m.hp = clampTo(hp, 0.0f, 0.72f);
        }
        if (target != 1 && !lpOff) {
            vf lp = lpCoeff / ratio;
            m.lp = clampTo(lp, 0.0f, 0.72f);
        }
    } else if (target == 3) {
        vf swing = 0.55f * modValue;
        vf d = drive + swing;
        m.drive = clampTo(d, 0.0f, 1.0f);
    } else if (target == 4) {
        vf swing = 0.65f * modValue;
        vf w = wide + swing;
        m.width = clampTo(w, 0.0f, 1.0f);
    }
    return m;
}

// type and target are floats like the rest and are rounded to integers in block(). Gain is in
// decibels, the two frequencies in hertz.
struct Params {
    float hpRes, lpRes, motion, drive, wide, hpFreq, lpFreq, time, gain, mix, type, target;
};

// What carries over from one block to the next: one pair of filter states per channel and a single
// modulator phase shared by both.
struct State {
    double sampleRate = 44100.0;
    float lfoPhase = 0.0f;
    Svf hp[2];
    Svf lp[2];
};

// One block through the whole chain, step by step in the documented order: channel 0
// then channel 1, the modulator recomputed for every sample of every channel.
inline void block(State& st, const Params& p, float* left, float* right, int numSamples)
{
    if (numSamples <= 0 || left == nullptr || right == nullptr)
        return;
    const float fs = static_cast<float>(st.sampleRate);
    const bool hpOff = p.hpFreq <= 0.01f;
    const bool lpOff = p.lpFreq >= 21999.0f;
    // A lowpass at the bottom of its range or a highpass at the top lets nothing through. The
    // chain then outputs silence and clears the filters, so reopening starts from rest.
    const bool closed = p.lpFreq <= 200.01f || p.hpFreq >= 21999.0f;
    const float hpCoeff = hpOff ? 0.0f : coefficient(p.hpFreq, fs);
    const float lpCoeff = lpOff ? 0.0f : coefficient(p.lpFreq, fs);
    vf gainDb20 = p.gain / 20.0f;
    vf gainLinear = libPow(10.0f, gainDb20);
    const int typeIndex = nearest(p.type);
    const int target = nearest(p.target);
    // Set up once from the phase at the start of the block, so both channels see the same
    // modulation at the same frame.
    const Lfo lfo = lfoSetup(p.time, p.motion, fs, st.lfoPhase);

    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c) {
        float* x = channels[c];
        for (int n = 0; n < numSamples; ++n) {
            // The guarded input also feeds the dry side of the mix, so a NaN in the buffer can't
            // reach the output that way.
            const float in = guard(x[n]);
            if (closed) {
                st.hp[c] = Svf {};
                st.lp[c] = Svf {};
                x[n] = 0.0f;
                continue;
            }
            Modulated m { hpCoeff, lpCoeff, p.drive, p.wide };
            if (lfo.active)
                m = lfoApply(hpCoeff, lpCoeff, p.drive, p.wide, hpOff, lpOff, target, lfoValue(lfo, n));
            vf gained = in * gainLinear;
            float s = saturate(gained, m.drive, typeIndex);
            if (!hpOff)
                s = filter(st.hp[c], s, m.hp, p.hpRes, true);
            if (!lpOff)
                s = filter(st.lp[c], s, m.lp, p.lpRes, false);
            float wet = guard(s);
            // With almost no input, a wet signal above 0.25 comes from the chain itself. Clearing
            // both filters and muting the sample stops it from continuing.
            if (std::fabs(in) < 1e-7f && std::fabs(wet) > 0.25f) {
                st.hp[c] = Svf {};
                st.lp[c] = Svf {};
                wet = 0.0f;
            }
            // Computes in + (wet - in) · mix, so mix 0 returns the guarded input exactly.
            vf diff = wet - in;
            vf scaled = diff * p.mix;
            vf mixed = scaled + in;
            x[n] = guard(mixed);
        }
    }

    // Done after both channels, so the second doesn't start from a moved phase. The width stage
    // below still reads the local lfo, which keeps the block's start phase.
    if (lfo.active)
        st.lfoPhase = lfoAdvance(lfo, numSamples);

    const bool widthModulated = target == 4 && lfo.active;
    // Without width and without modulation of it the stage is skipped, so the samples keep the
    // bits the mix gave them.
    if (p.wide > 0.0f || widthModulated) {
        for (int n = 0; n < numSamples; ++n) {
            float w = p.wide;
            if (widthModulated)
                w = lfoApply(hpCoeff, lpCoeff, p.drive, p.wide, hpOff, lpOff, target, lfoValue(lfo, n)).width;
            // Both samples are copied before either output is written, since each output needs
            // both inputs.
            const float l = guard(left[n]);
            const float r = guard(right[n]);
            vf lr = l + r;
            vf mid = lr * 0.5f;
            vf lMinusR = l - r;
            vf halfSide = lMinusR * 0.5f;
            // For l = 0.5, r = 0.3 and w = 0.2: mid is 0.4, side is 0.1 · 1.55 = 0.155 and bleed
            // is 0.07, so the outputs are 0.555 - 0.021 = 0.534 and 0.245 - 0.035 = 0.21.
            vf w275 = w * 2.75f;
            vf spread = w275 + 1.0f;
            vf side = halfSide * spread;
            vf bleed = w * 0.35f;
            vf rBleed = r * bleed;
            vf lBleed = l * bleed;
            vf sm = side + mid;
            vf outL = sm - rBleed;
            vf ms = mid - side;
            vf outR = ms - lBleed;
            left[n] = guard(outL);
            right[n] = guard(outR);
        }
    }
}

} // namespace vornelle::test::ref
