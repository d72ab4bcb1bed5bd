// The twelve parameter IDs: hosts store automation and saved state under these names,
// so they must never change.
#pragma once

namespace vornelle::ids
{
inline constexpr const char* hpRes     = "hp_res";
inline constexpr const char* lpRes     = "lp_res";
inline constexpr const char* motion    = "motion";
inline constexpr const char* drive     = "drive";
inline constexpr const char* wide      = "wide";
inline constexpr const char* hpFreq    = "hp_freq";
inline constexpr const char* lpFreq    = "lp_freq";
inline constexpr const char* time      = "time";
inline constexpr const char* gain      = "gain";
inline constexpr const char* mix       = "mix";
inline constexpr const char* type      = "type";
inline constexpr const char* resonator = "resonator";

// In the order the host lists them.
inline constexpr const char* all[] = { hpRes, lpRes, motion, drive, wide, hpFreq,
                                       lpFreq, time, gain, mix, type, resonator };
inline constexpr int count = 12;

// Where an ID stands in that order (-1 for none), so that code which names one control
// finds its value in the twelve without a second list of positions.
constexpr int indexOf (const char* id)
{
    for (int i = 0; i < count; ++i)
    {
        const char* a = all[i];
        const char* b = id;
        while (*a != '\0' && *a == *b)
        {
            ++a;
            ++b;
        }
        if (*a == *b)
            return i;
    }
    return -1;
}
} // namespace vornelle::ids
