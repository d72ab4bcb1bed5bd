// Finds parameters by name and converts typed values to normalized ones.
#include "parameter_settings.h"

#include "host_error.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vhost
{
using namespace Steinberg;

namespace
{
// "HP FREQ", "hp freq" and "hp_freq" name the same control.
std::string comparableTitle (const std::string& text)
{
    // Trimming comes before the replacement, so an underscore at either end turns into a space
    // that stays and takes part in the comparison.
    auto result = lowerCase (trimmed (text));
    std::replace (result.begin(), result.end(), '_', ' ');
    return result;
}

std::optional<std::uint32_t> parseParameterNumber (const std::string& text)
{
    // strtoull would skip leading blanks and accept a sign, wrapping "-1" to a huge number;
    // demanding a digit first rules out both.
    if (text.empty() || ! std::isdigit ((unsigned char) text[0]))
        return std::nullopt;
    char* end = nullptr;
    // Base 0 reads "0x10" as 16 and "010" as 8. A number too large for strtoull comes back as its
    // maximum, which the 32-bit limit below refuses too.
    const auto value = std::strtoull (text.c_str(), &end, 0);
    if (*end != '\0' || value > 0xffffffffull)
        return std::nullopt;
    return (std::uint32_t) value;
}

std::string joinedTitles (const std::vector<ParameterEntry>& parameters)
{
    std::string list;
    for (const auto& p : parameters)
        list += (list.empty() ? "" : ", ") + p.title;
    return list;
}

// Gives stepCount + 1 texts, the one at i belonging to i / stepCount: a stepCount of 2 asks for 0,
// 0.5 and 1. The caller has to make sure that stepCount is above 0, as it is the divisor.
std::vector<std::string> choiceTexts (const PluginInstance& plugin, const ParameterEntry& parameter)
{
    std::vector<std::string> texts;
    for (int i = 0; i <= parameter.stepCount; ++i)
        texts.push_back (plugin.parameterText (parameter.id, (double) i / parameter.stepCount));
    return texts;
}
} // namespace

// Each step multiplies the hash by 31 and adds the code point, wrapping at 32 bits: "ab" gives 31
// * 97 + 98 = 3105. The final mask clears the top bit, so the ID is never negative when read as
// signed.
Vst::ParamID paramIdForStringId (const std::string& stringId)
{
    // JUCE hashes Unicode code points, so UTF-8 is decoded first.
    std::uint32_t hash = 0;
    for (size_t i = 0; i < stringId.size();)
    {
        const auto lead = (std::uint32_t) (unsigned char) stringId[i];
        // The lead byte tells how many bytes follow and how many of its own bits count. For the
        // bytes c3 a9, extra is 1 and the mask 1f leaves 3; then 3 * 64 + 41 = 233, the code point
        // of é. A sequence cut off by the end of the string is hashed as far as it goes.
        const int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
        std::uint32_t codePoint = extra == 0 ? lead : (lead & (0x3fu >> extra));
        ++i;
        for (int k = 0; k < extra && i < stringId.size(); ++k, ++i)
            codePoint = (codePoint << 6) | ((std::uint32_t) (unsigned char) stringId[i] & 0x3fu);
        hash = 31u * hash + codePoint;
    }
    return hash & 0x7fffffffu;
}

bool isBypass (const ParameterEntry& parameter)
{
    return (parameter.flags & Vst::ParameterInfo::kIsBypass) != 0;
}

// Tries the string ID, then the title, then the bypass words, then a numeric ID, and returns a
// copy of the first match. The order matters where a name fits twice: a parameter titled "2" is
// found before the one whose ID is 2.
ParameterEntry findParameter (const std::vector<ParameterEntry>& parameters, const std::string& name)
{
    const auto byId = [&] (Vst::ParamID id) { return std::find_if (parameters.begin(), parameters.end(),
                                                              [id] (const auto& p) { return p.id == id; }); };

    if (auto it = byId (paramIdForStringId (name)); it != parameters.end())
        return *it;

    const auto wanted = comparableTitle (name);
    for (const auto& p : parameters)
        if (comparableTitle (p.title) == wanted)
            return p;

    // Reached when no title matched, so a parameter that is really titled "bypass" wins over the
    // flagged one.
    if (wanted == "byps" || wanted == "bypass")
        for (const auto& p : parameters)
            if (isBypass (p))
                return p;

    if (auto number = parseParameterNumber (name))
        if (auto it = byId (*number); it != parameters.end())
            return *it;

    throw UsageError ("unknown parameter '" + name + "' (use a string ID such as hp_freq, or a title: "
                      + joinedTitles (parameters) + ")");
}


// Returns a value in 0..1 or throws. Bypass is tested first so that it takes on and off words even
// if it also has steps; then come stepped parameters, and what remains is treated as a continuous
// number.
double normalizedForValue (const PluginInstance& plugin, const ParameterEntry& parameter, const std::string& value)
{
    const auto typed = trimmed (value);

    if (isBypass (parameter))
    {
        const auto word = lowerCase (typed);
        if (word == "on" || word == "true" || word == "yes" || word == "1")
            return 1.0;
        if (word == "off" || word == "false" || word == "no" || word == "0")
            return 0.0;
        throw UsageError ("'" + value + "' is not on or off (for " + parameter.title + ")");
    }

    if (parameter.stepCount > 0)
    {
        // Texts are compared before positions, since a choice may itself be a number. With the
        // choices "1", "2" and "4", typing "2" picks the second and gives 1 / 2 = 0.5, not
        // position 2, which would be 1.0.
        const auto texts = choiceTexts (plugin, parameter);
        for (size_t i = 0; i < texts.size(); ++i)
            if (lowerCase (texts[i]) == lowerCase (typed))
                return (double) i / parameter.stepCount;

        char* end = nullptr;
        const auto index = std::strtol (typed.c_str(), &end, 10);
        // For an empty string strtol reads nothing and end already points at the terminator, so
        // without the first test it would pass as position 0.
        if (! typed.empty() && *end == '\0' && index >= 0 && index <= parameter.stepCount)
            return (double) index / parameter.stepCount;

        std::string list;
        for (const auto& t : texts)
            list += (list.empty() ? "" : ", ") + t;
        throw UsageError ("unknown choice '" + value + "' for " + parameter.title + " (choices: " + list + ")");
    }

    // A unit written after the number ("120 Hz", "-3dB") is allowed when it is the
    // parameter's own.
    auto numberText = typed;
    // The text has to be longer than the unit, so that a unit typed alone is not cut down to
    // nothing.
    if (! parameter.units.empty() && numberText.size() > parameter.units.size())
    {
        const auto tail = numberText.substr (numberText.size() - parameter.units.size());
        if (lowerCase (tail) == lowerCase (parameter.units))
            numberText = trimmed (numberText.substr (0, numberText.size() - parameter.units.size()));
    }

    const auto number = parseNumber (numberText);
    if (! number)
        throw UsageError ("'" + value + "' is not a number (for " + parameter.title
                          + (parameter.units.empty() ? "" : ", in " + parameter.units) + ")");

    // A value past either end is refused rather than moved to the end: the user asked
    // for something the plug-in cannot do. The ends are what the controller shows for
    // normalized 0 and 1, in the same units as the value typed.
    const auto lowest = parseNumber (plugin.parameterText (parameter.id, 0.0));
    const auto highest = parseNumber (plugin.parameterText (parameter.id, 1.0));
    // If either end does not read as a number there is no range to check against, and the clamps
    // below are what bounds the result.
    if (lowest && highest)
    {
        // Sorted because a parameter may run downwards, showing its larger number at normalized 0.
        const auto [low, high] = std::minmax (*lowest, *highest);
        // The slack is relative to the span, to forgive rounding at the ends. For 20..20000 it is
        // about 0.00002, so 20000.00001 passes and 20000.1 is refused.
        const auto slack = (high - low) * 1.0e-9;
        if (*number < low - slack || *number > high + slack)
        {
            char range[64];
            std::snprintf (range, sizeof (range), "%g..%g", low, high);
            throw OutOfRange (numberText + " is outside " + range);
        }
    }

    // The controller reads text in the parameter's own units. Plug-ins whose controller
    // has no text input get the plain-to-normalized conversion instead.
    char canonical[32];
    // 17 significant digits carry a double through text without loss. The longest such text, sign
    // and exponent included, fits in the 32 bytes.
    std::snprintf (canonical, sizeof (canonical), "%.17g", *number);
    // The clamp also brings back a number that the slack let through just past an end.
    if (auto normalized = plugin.normalizedFromText (parameter.id, canonical))
        return std::clamp (*normalized, 0.0, 1.0);
    return std::clamp (plugin.controller().plainParamToNormalized (parameter.id, *number), 0.0, 1.0);
}

// Lookup comes first, because the conversion depends on the parameter's steps, units and flags.
// OutOfRange carries no parameter name, so it is caught here, where the name as typed is known,
// and leaves as a UsageError.
ResolvedSetting resolveSetting (const PluginInstance& plugin, const std::vector<ParameterEntry>& parameters,
                                const ParameterSetting& setting)
{
    ResolvedSetting resolved;
    resolved.parameter = findParameter (parameters, setting.name);
    resolved.requested = setting;
    try
    {
        resolved.normalized = normalizedForValue (plugin, resolved.parameter, setting.value);
    }
    catch (const OutOfRange& e)
    {
        throw UsageError (setting.name + ": " + e.what());   // "drive: 7 is outside 0..1"
    }
    // Asked from the plug-in for the normalized value rather than copied from the input, so it
    // shows what the setting came to; requested keeps what was typed.
    resolved.text = plugin.parameterText (resolved.parameter.id, resolved.normalized);
    return resolved;
}
} // namespace vhost
