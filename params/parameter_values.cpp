// The conversions, written step for step as a host's parameter performs them: a float
// parameter's range, skew and step, a choice's index range with a step of one. Every
// intermediate stays a float where the parameter's is a float, since a value one bit
// away is a different value to a host.
#include "parameter_values.h"

#include "typed_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vornelle::parameters
{
namespace
{
float clampedToUnit (float value) noexcept { return std::min (1.0f, std::max (0.0f, value)); }

// Halves to even, as the parameters round a choice.
int nearestInt (float value) noexcept { return (int) std::nearbyint ((double) value); }

// The decimals a step shows: 0.01 shows two, 0.1 one, a whole step none.
int decimalsOf (float interval) noexcept
{
    if (interval == 0.0f)
        return 7;
    if (std::abs (interval - std::floor (interval)) == 0.0f)
        return 0;
    int decimals = 7;
    auto scaled = std::abs ((int) std::nearbyint ((double) interval * std::pow (10, decimals)));
    while (scaled % 10 == 0 && decimals > 0)
    {
        --decimals;
        scaled /= 10;
    }
    return decimals;
}
} // namespace

const FloatParameter* findFloat (const std::string& id) noexcept
{
    for (const auto& p : floats)
        if (id == p.id)
            return &p;
    return nullptr;
}

const ChoiceParameter* findChoice (const std::string& id) noexcept
{
    for (const auto& p : choices)
        if (id == p.id)
            return &p;
    return nullptr;
}

float snapped (const FloatParameter& p, float value) noexcept
{
    if (p.interval > 0.0f)
        value = p.start + p.interval * std::floor ((value - p.start) / p.interval + 0.5f);
    return (value <= p.start || p.end <= p.start) ? p.start : (value >= p.end ? p.end : value);
}

float normalized (const FloatParameter& p, float value) noexcept
{
    const auto proportion = clampedToUnit ((snapped (p, value) - p.start) / (p.end - p.start));
    return p.skew == 1.0f ? proportion : std::pow (proportion, p.skew);
}

float denormalized (const FloatParameter& p, float position) noexcept
{
    auto proportion = clampedToUnit (position);
    if (p.skew != 1.0f && proportion > 0.0f)
        proportion = std::exp (std::log (proportion) / p.skew);
    return snapped (p, p.start + (p.end - p.start) * proportion);
}

int snappedIndex (const ChoiceParameter& p, float value) noexcept
{
    return nearestInt (std::min ((float) (p.count - 1), std::max (0.0f, value)));
}

float normalized (const ChoiceParameter& p, float index) noexcept
{
    const auto last = (float) (p.count - 1);
    return clampedToUnit ((float) snappedIndex (p, index) / last);
}

int denormalizedIndex (const ChoiceParameter& p, float position) noexcept
{
    const auto last = (float) (p.count - 1);
    return snappedIndex (p, std::min (last, std::max (0.0f, clampedToUnit (position) * last)));
}

std::string valueText (const FloatParameter& p, float value)
{
    char text[64];
    const auto decimals = decimalsOf (p.interval);
    if (decimals > 0)
        std::snprintf (text, sizeof text, "%.*f", decimals, (double) value);
    else
        std::snprintf (text, sizeof text, "%g", (double) value);
    return text;
}

std::string valueText (const ChoiceParameter& p, int index)
{
    return index >= 0 && index < p.count ? p.choices[index] : "";
}

std::optional<float> valueFromText (const FloatParameter&, const std::string& text)
{
    if (const auto value = parseNumber (text))
        return (float) *value;
    return std::nullopt;
}

std::optional<int> indexFromText (const ChoiceParameter& p, const std::string& text)
{
    const auto wanted = lowerCase (trimmed (text));
    for (int i = 0; i < p.count; ++i)
        if (wanted == lowerCase (p.choices[i]))
            return i;
    if (const auto value = parseNumber (text); value && *value == std::floor (*value) && *value >= 0 && *value < p.count)
        return (int) *value;
    return std::nullopt;
}
} // namespace vornelle::parameters
