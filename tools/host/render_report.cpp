// The two printings of `render`'s report: the summary for people, JSON for scripts (its
// keys are listed beside the report, in render_report.h).
#include "render_report.h"

#include "json_output.h"
#include "resample.h"

#include <cmath>
#include <cstdio>

namespace vhost
{
namespace
{
// Turns a level into table text with one decimal. Infinities are answered before formatting, so
// the wording for silence does not depend on how printf spells them.
std::string decibels (double value)
{
    char text[16];
    if (std::isinf (value))
        return value < 0 ? "-inf" : "inf";
    std::snprintf (text, sizeof (text), "%.1f", value);
    // Rounding can leave a sign on zero: -0.04 prints as "-0.0" and comes back as "0.0", while
    // -0.06 stays "-0.1".
    return std::string (text) == "-0.0" ? "0.0" : text;
}

Json loudnessJson (const Loudness& l)
{
    // The explicit return type lets one lambda give either a string or a number, so a script
    // reading these fields must accept both. An absent value and an infinite one keep separate
    // words.
    const auto number = [] (const std::optional<double>& value) -> Json
    {
        if (! value)
            return "too short";
        if (std::isinf (*value))
            return "-inf";
        // Two decimals are kept: -14.0567 becomes -1405.67, rounds to -1406 and is written as
        // -14.06.
        return std::round (*value * 100.0) / 100.0;
    };
    return { { "integratedLufs", number (l.integratedLufs) }, { "rangeLu", number (l.rangeLu) },
             { "truePeakDbtp", number (l.truePeakDbtp) } };
}

Json levelsJson (const SignalMeasures& measures)
{
    // Both arms are wrapped in Json because a conditional needs one common type. Levels have no
    // "too short" case, as they are plain doubles rather than optionals.
    const auto decibelsJson = [] (double value) { return std::isinf (value) ? Json ("-inf") : Json (std::round (value * 100.0) / 100.0); };
    // Starting from an array keeps "channels" a list even if nothing was measured.
    auto channels = Json::array();
    for (const auto& level : measures.channels)
        channels.push_back ({ { "peakDbfs", decibelsJson (level.peakDb) }, { "rmsDbfs", decibelsJson (level.rmsDb) } });
    return { { "loudness", loudnessJson (measures.loudness) }, { "channels", channels } };
}
} // namespace

// A built-in programme has no file rate to convert from, so an empty inputFile answers false
// before the rates are compared.
bool RenderReport::resampled() const
{
    return ! inputFile.empty() && ratesDiffer (inputRate, sampleRate);
}

// The formatted lines share one buffer, which the lambdas below also write through their reference
// capture. Each formatted text must therefore reach the stream before the next snprintf overwrites
// it.
void printRenderText (const RenderReport& r, std::ostream& out)
{
    char text[512];

    out << "plug-in   " << r.plugin << "\n";
    if (r.inputFile.empty())
        std::snprintf (text, sizeof (text), "input     demo signal (%s), %.2f s, 2 ch\n", r.demo.c_str(), r.seconds);
    else
    {
        // A lossy file shows "lossy" in place of a bit depth; otherwise 24 gives "24-bit", and 32
        // with inputFloat set gives "32-bit float".
        const auto sampleFormat = r.inputLossy ? std::string ("lossy")
                                               : std::to_string (r.inputBits) + "-bit" + (r.inputFloat ? " float" : "");
        std::snprintf (text, sizeof (text), "input     %s (%s, %s, %d ch, %.0f Hz), %.2f s\n", r.inputFile.c_str(),
                       r.inputFormat.c_str(), sampleFormat.c_str(), r.inputChannels, r.inputRate, r.seconds);
    }
    out << text;
    if (! r.inputFile.empty() && r.inputChannels == 1)
        out << "          mono, fed to both channels (and measured so)\n";
    if (r.resampled())
        out << "          " << describeResampling (r.inputRate, r.sampleRate) << "\n";

    std::snprintf (text, sizeof (text), "output    %s (WAV, %s, 2 ch, %.0f Hz)\n", r.outputFile.c_str(),
                   r.outputFloat ? "32-bit float" : "24-bit", r.sampleRate);
    out << text;
    std::snprintf (text, sizeof (text), "process   %.0f Hz, blocks of %d, %s, 32-bit float\n", r.sampleRate, r.blockSize,
                   r.realtime ? "realtime" : "offline");
    out << text;
    if (! r.stateIn.empty())
        out << "state     loaded from " << r.stateIn << "\n";
    if (! r.preset.empty())
        out << "preset    " << r.preset << "\n";
    if (! r.stateOut.empty())
        out << "state     saved to " << r.stateOut << "\n";

    const auto listSettings = [&] (const char* heading, const std::vector<ResolvedSetting>& settings)
    {
        out << heading << "\n";
        for (const auto& s : settings)
        {
            // The separating space is printed only along with a unit, so a unitless value gets no
            // extra gap. The width of 10 is a minimum: longer titles push the line out and are not
            // cut.
            std::snprintf (text, sizeof (text), "  %-10s = %s%s%s   (normalized %.6g)\n", s.parameter.title.c_str(),
                           s.text.c_str(), s.parameter.units.empty() ? "" : " ", s.parameter.units.c_str(), s.normalized);
            out << text;
        }
    };
    // A loaded state or preset yields the full list in `values`, which is preferred; the heading
    // then tells whether --set changed it further. Without one, just the requested settings are
    // listed, and with neither the section is left out.
    if (! r.values.empty())
        listSettings (r.settings.empty() ? "settings  (as loaded)" : "settings  (as loaded, then --set)", r.values);
    else if (! r.settings.empty())
        listSettings ("settings", r.settings);

    out << "loudness         integrated      range   true peak\n";
    const auto loudnessRow = [&] (const char* label, const Loudness& l)
    {
        std::snprintf (text, sizeof (text), "  %-14s %11s %10s %11s\n", label, loudnessText (l.integratedLufs, "LUFS").c_str(),
                       loudnessText (l.rangeLu, "LU").c_str(), truePeakText (l.truePeakDbtp).c_str());
        out << text;
    };
    loudnessRow ("in", r.in.loudness);
    loudnessRow ("out", r.out.loudness);

    out << "levels    (dBFS)   peak L   peak R    RMS L    RMS R\n";
    // Needs at least one channel, since levels[0] is read unchecked. With a single channel the
    // right columns repeat the left ones. The field widths match the heading above: 2 + 14 + 1 + 8
    // puts the end of "peak L" at column 25.
    const auto row = [&] (const char* label, const std::vector<ChannelLevels>& levels)
    {
        const auto& left = levels[0];
        const auto& right = levels.size() > 1 ? levels[1] : levels[0];
        std::snprintf (text, sizeof (text), "  %-14s %8s %8s %8s %8s\n", label, decibels (left.peakDb).c_str(),
                       decibels (right.peakDb).c_str(), decibels (left.rmsDb).c_str(), decibels (right.rmsDb).c_str());
        out << text;
    };
    row ("in", r.in.channels);
    row ("out", r.out.channels);

    // Audio length divided by time spent: 10 s rendered in 0.5 s gives 20.0x. A time of zero gives
    // 0.0 instead of a division by zero.
    const auto speed = [&] (double seconds) { return seconds > 0 ? r.seconds / seconds : 0.0; };
    std::snprintf (text, sizeof (text), "time      %.3f s, %.1fx real time (the plug-in's processing alone: %.3f s, %.1fx)\n",
                   r.elapsedSeconds, speed (r.elapsedSeconds), r.processSeconds, speed (r.processSeconds));
    out << text;
}

void printRenderJson (const RenderReport& r, std::ostream& out)
{
    // Scripts get null for something that was not used, so they need not treat an empty string as
    // a special case.
    const auto textOrNull = [] (const std::string& text) { return text.empty() ? Json (nullptr) : Json (text); };
    // "file" and "demo" exclude each other: one of them is null, depending on inputFile. The
    // levels are those fed to the plug-in, while the rate is the input's own.
    Json input = { { "file", textOrNull (r.inputFile) },
                   { "demo", r.inputFile.empty() ? Json (r.demo) : Json (nullptr) },
                   { "sampleRate", r.inputRate },
                   { "seconds", r.seconds },
                   { "levels", levelsJson (r.in) } };
    auto settings = Json::array();
    for (const auto& s : r.settings)
        settings.push_back ({ { "id", s.requested.name }, { "title", s.parameter.title }, { "text", s.text },
                              { "units", s.parameter.units }, { "normalized", s.normalized } });
    // Null says that no state or preset list exists, unlike "settings", which stays an empty array
    // when nothing was requested. The loop below does not run for an empty list, so the null
    // survives.
    auto values = r.values.empty() ? Json (nullptr) : Json::array();
    for (const auto& s : r.values)
        values.push_back ({ { "title", s.parameter.title }, { "text", s.text }, { "units", s.parameter.units },
                            { "normalized", s.normalized } });
    // The keys here must agree with renderJsonKeys in the header. "bits" and "float" both derive
    // from outputFloat, so they cannot contradict each other: 32 with true, 24 with false.
    printJson ({ { "plugin", r.plugin },
                 { "input", input },
                 { "output", { { "file", r.outputFile }, { "sampleRate", r.sampleRate },
                               { "bits", r.outputFloat ? 32 : 24 }, { "float", r.outputFloat },
                               { "levels", levelsJson (r.out) } } },
                 { "resampled", r.resampled() },
                 { "blockSize", r.blockSize },
                 { "processMode", r.realtime ? "realtime" : "offline" },
                 { "preset", textOrNull (r.preset) },
                 { "settings", settings },
                 { "values", values },
                 { "processSeconds", r.processSeconds },
                 { "elapsedSeconds", r.elapsedSeconds } },
               out);
}
} // namespace vhost
