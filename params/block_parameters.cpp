/*
 * Copies the twelve control values between the host-ordered array and the chain's BlockParameters,
 * without scaling or clamping. Each position is worked out from the control's ID during
 * compilation, so a new order in ids::all reaches both directions at once. The two functions must
 * keep the same pairs, or a value would not survive the trip there and back.
 */
#include "block_parameters.h"

namespace vornelle::parameters
{
namespace
{
// Looked up while compiling, so a misspelt ID fails the build instead of reading -1.
template <int index>
float& at (float (&values)[ids::count]) noexcept
{
    static_assert (index >= 0 && index < ids::count, "no such parameter ID");
    return values[index];
}

template <int index>
float at (const float (&values)[ids::count]) noexcept
{
    static_assert (index >= 0 && index < ids::count, "no such parameter ID");
    return values[index];
}
} // namespace

BlockParameters blockParametersFrom (const float (&v)[ids::count]) noexcept
{
    BlockParameters p;
    p.hpRes = at<ids::indexOf (ids::hpRes)> (v);
    p.lpRes = at<ids::indexOf (ids::lpRes)> (v);
    p.motion = at<ids::indexOf (ids::motion)> (v);
    p.drive = at<ids::indexOf (ids::drive)> (v);
    p.wide = at<ids::indexOf (ids::wide)> (v);
    p.hpFreq = at<ids::indexOf (ids::hpFreq)> (v);
    p.lpFreq = at<ids::indexOf (ids::lpFreq)> (v);
    p.time = at<ids::indexOf (ids::time)> (v);
    p.gain = at<ids::indexOf (ids::gain)> (v);
    p.mix = at<ids::indexOf (ids::mix)> (v);
    p.type = at<ids::indexOf (ids::type)> (v);
    // The pair whose names differ: the resonator control holds the chain's target as a choice
    // index, so 2 selects "LP Freq". valuesFrom has to mirror this.
    p.target = at<ids::indexOf (ids::resonator)> (v);
    return p;
}

void valuesFrom (const BlockParameters& p, float (&v)[ids::count]) noexcept
{
    at<ids::indexOf (ids::hpRes)> (v) = p.hpRes;
    at<ids::indexOf (ids::lpRes)> (v) = p.lpRes;
    at<ids::indexOf (ids::motion)> (v) = p.motion;
    at<ids::indexOf (ids::drive)> (v) = p.drive;
    at<ids::indexOf (ids::wide)> (v) = p.wide;
    at<ids::indexOf (ids::hpFreq)> (v) = p.hpFreq;
    at<ids::indexOf (ids::lpFreq)> (v) = p.lpFreq;
    at<ids::indexOf (ids::time)> (v) = p.time;
    at<ids::indexOf (ids::gain)> (v) = p.gain;
    at<ids::indexOf (ids::mix)> (v) = p.mix;
    at<ids::indexOf (ids::type)> (v) = p.type;
    at<ids::indexOf (ids::resonator)> (v) = p.target;
}
} // namespace vornelle::parameters
