// Lays out the saturation, filter and motion figures from module measurements.
#include "plots.h"

#include "plot_canvas.h"
#include "signal_analysis.h"

#include <algorithm>
#include <cmath>

namespace vplot
{
namespace
{
// Each plot function opens a Figure, splits its content area into cells, fills a Panel with series
// for a cell and draws it there, then hands back the finished image. Apart from the reference
// diagonal, the curves are measured through the renderer passed in. Small helpers turn those
// curves into named series and numbers into short labels, and niceTicks supplies ticks where they
// are not listed by hand. The explanatory notes are fixed text, so they do not follow a change in
// the module. No state is kept here between calls.
const juce::Colour black { 0xff111111 };
const juce::Colour blue { 0xff1f4e9c };
const juce::Colour red { 0xffb0301c };
const juce::Colour green { 0xff2c7a3a };
const juce::Colour referenceGrey { 0xff9a9a9a };

// Zeros go first and the point second, in separate passes, so zeros before the point survive: 250
// becomes "250.00", then "250.", then "250", while 0.5 ends as "0.5".
juce::String number (double value)
{
    return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

Series makeSeries (const juce::String& name, const Curve& curve, juce::Colour colour, float thickness = 2.0f, bool dashed = false)
{
    return { name, curve.x, curve.y, colour, thickness, dashed };
}

juce::String hertzText (double hz)
{
    // 250 reads "250 Hz" and 12000 reads "12 kHz"; exactly 1000 already counts as kilohertz.
    return hz >= 1000.0 ? number (hz / 1000.0) + " kHz" : number (hz) + " Hz";
}

Axis frequencyAxis()
{
    Axis axis { "frequency (Hz)", 20.0, 20000.0, true,
                { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 }, frequencyText };
    return axis;
}
} // namespace

// Expects low below high; an empty or reversed range yields no ticks. The step is never finer than
// the range divided by wanted, so there are at most wanted + 1 ticks.
std::vector<double> niceTicks (double low, double high, int wanted)
{
    const auto rawStep = (high - low) / std::max (1, wanted);
    // The power of ten at or below the raw step. For 0 to 3 with 6 wanted, the raw step is 0.5 and
    // the magnitude 0.1, so factor 5 is the first to reach it and the step becomes 0.5.
    const auto magnitude = std::pow (10.0, std::floor (std::log10 (rawStep)));
    double step = magnitude;
    for (const auto factor : { 1.0, 2.0, 2.5, 5.0, 10.0 })
        if (factor * magnitude >= rawStep)
        {
            step = factor * magnitude;
            break;
        }

    std::vector<double> ticks;
    // The tolerances are a billionth of a step: they keep a tick at either end that rounding would
    // push just outside the range, and turn a near-zero sum into a plain 0 for its label.
    for (auto t = std::ceil (low / step - 1e-9) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back (std::abs (t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

juce::Image plotSaturation (const ModuleRenderer& renderer)
{
    // These strings serve both as panel titles and as the shape passed to measureTransfer, so
    // rewording one changes what is measured.
    const char* const shapes[] = { "Braids Overdrive", "Plaits Overdrive", "Warps Saturation", "Warps Fold",
                                   "VCF Clip", "Plaits Shape", "Clean" };
    const struct { double drive; juce::Colour colour; } drives[] = { { 0.25, blue }, { 0.5, red }, { 1.0, black } };

    Figure figure (saturationWidth, saturationHeight, "Drive shapes: output against input",
                   "A ramp from -1 to +1 rendered through the plug-in; filters off, mix 1, gain 0 dB, no width, no motion.");
    // Two rows of four give eight cells: seven for the shapes, and the last for the key and note.
    // An eighth shape would draw over them.
    const auto cells = gridCells (figure.contentArea(), 2, 4, 18);

    // The limits reach slightly past 1 on both sides, so a curve at full scale does not lie on the
    // panel's edge.
    const Axis signalAxis { "", -1.05, 1.05, false, { -1, -0.5, 0, 0.5, 1 }, {} };
    std::vector<Series> keySeries;
    for (size_t i = 0; i < std::size (shapes); ++i)
    {
        Panel panel;
        panel.title = shapes[i];
        panel.x = signalAxis;
        panel.x.label = "input";
        panel.y = signalAxis;
        panel.y.label = "output";
        panel.legend = LegendPlace::none;
        panel.series.push_back ({ "output = input", { -1.0, 1.0 }, { -1.0, 1.0 }, referenceGrey, 1.2f, true });
        for (const auto& d : drives)
            panel.series.push_back (makeSeries ("drive " + number (d.drive), measureTransfer (renderer, shapes[i], d.drive), d.colour));
        // Names and colours are the same in every panel, so the first panel's series can stand for
        // all of them in the one shared key.
        if (i == 0)
            keySeries = panel.series;
        figure.drawPanel (cells[i], panel);
    }

    const auto keyArea = cells.back().reduced (10, 0);
    figure.drawKey (keyArea, "Key", keySeries);
    // The note shares the key's cell; the trimmed 150 leaves room for the key above it.
    figure.drawNote (keyArea.withTrimmedTop (150),
                     { "Drive 0 bypasses every shape; with Clean",
                       "the three drives give the same line.",
                       "The plug-in never writes beyond +-1, so",
                       "Warps Saturation's overshoot is cut there.",
                       "An input of exactly 0 counts as silence:",
                       "a loud output there (Warps Fold gives",
                       "about 0.5) is muted by the guard against",
                       "runaway filters." });
    return figure.image();
}

juce::Image plotFilters (const ModuleRenderer& renderer)
{
    // One frequency list serves as the x values of every curve and as the points at which each
    // response is measured.
    const auto frequencies = logSpacedFrequencies (20.0, 20000.0, 300);
    const struct { double cutoff; juce::Colour colour; } cutoffs[] = {
        { 250, blue }, { 1000, green }, { 4000, red }, { 12000, black } };

    Figure figure (filtersWidth, filtersHeight, "Filter magnitude responses",
                   "Impulses rendered through the plug-in at 44.1 kHz (type Clean, drive 0); solid: resonance 0, dashed: resonance 1.");
    auto area = figure.contentArea();
    // Taking the strip shrinks area itself, so this must come before the grid is laid out or the
    // panels would cover the note.
    const auto noteArea = area.removeFromBottom (48);
    const auto cells = gridCells (area, 1, 2, 24);

    // Low-pass curves fall to the right and high-pass curves to the left, which leaves opposite
    // bottom corners free for the legends.
    const struct { const char* title; const char* frequencyId; const char* resonanceId; LegendPlace legend; } filters[] = {
        { "Low-pass (LP FREQ, LP RES)", "lp_freq", "lp_res", LegendPlace::bottomLeft },
        { "High-pass (HP FREQ, HP RES)", "hp_freq", "hp_res", LegendPlace::bottomRight } };

    for (size_t f = 0; f < std::size (filters); ++f)
    {
        Panel panel;
        panel.title = filters[f].title;
        panel.x = frequencyAxis();
        // Both panels share fixed limits, so their levels compare directly. 80 dB over 8 gives a
        // step of 10 and nine ticks.
        panel.y = { "magnitude (dB)", -60.0, 20.0, false, niceTicks (-60.0, 20.0, 8), {} };
        panel.legend = filters[f].legend;
        for (const auto& c : cutoffs)
        {
            // Added outside the resonance loop, so a cutoff gets one marker for its two curves.
            panel.markersX.push_back (c.cutoff);
            for (const auto resonance : { 0.0, 1.0 })
            {
                // Only the panel's own filter is set here; settings travel as text, hence the
                // conversions.
                const Settings settings { { filters[f].frequencyId, juce::String (c.cutoff).toStdString() },
                                          { filters[f].resonanceId, juce::String (resonance).toStdString() } };
                const Curve curve { frequencies, measureMagnitudeDb (renderer, settings, frequencies) };
                panel.series.push_back (makeSeries (hertzText (c.cutoff) + ", res " + number (resonance),
                                                    curve, c.colour, resonance > 0 ? 2.2f : 2.0f, resonance > 0));
            }
        }
        figure.drawPanel (cells[f], panel);
    }

    figure.drawNote (noteArea.withTrimmedLeft (4),
                     { "Grey lines mark the cutoff settings. The filter coefficient stops at 0.72, so at 44.1 kHz every cutoff above about 5.2 kHz acts as 5.2 kHz:",
                       "the 12 kHz curves are those of a 5.2 kHz filter. Towards 20 kHz the low-pass levels off and the high-pass climbs above 0 dB for high cutoffs." });
    return figure.image();
}

juce::Image plotMotion (const ModuleRenderer& renderer)
{
    constexpr double seconds = 3.0;
    const auto samples = (int) (seconds * ModuleRenderer::sampleRate);
    // One tone for every target: a filter sweep then shows as that filter's gain at 1 kHz.
    const auto tone = sine (samples, 1000.0, 0.5f);
    const auto quietTone = sine (samples, 1000.0, 0.1f);
    const auto stereo = quadratureSines (samples, 1000.0, 0.3f);

    // The rows point at the buffers above rather than copying them, so those must outlive this
    // table. side selects the level of (L - R) / 2.
    const struct
    {
        const char* target;
        const char* description;
        const juce::AudioBuffer<float>* input;
        Settings settings;
        bool side;
    } rows[] = {
        { "Filters", "1 kHz sine, HP 300 Hz, LP 3 kHz: the pass band closes in on the tone and opens again", &tone,
          { { "hp_freq", "300" }, { "lp_freq", "3000" } }, false },
        { "HP Freq", "1 kHz sine, HP 1 kHz", &tone, { { "hp_freq", "1000" } }, false },
        { "LP Freq", "1 kHz sine, LP 1 kHz", &tone, { { "lp_freq", "1000" } }, false },
        { "Drive", "1 kHz sine at 0.1, Braids Overdrive, drive 0.45", &quietTone,
          { { "type", "Braids Overdrive" }, { "drive", "0.45" } }, false },
        { "Wide", "1 kHz sine left, cosine right, wide 0.35; level of the side signal (L - R) / 2", &stereo,
          { { "wide", "0.35" } }, true },
    };

    Figure figure (motionWidth, motionHeight, "Motion: the LFO sweeping each target",
                   "motion 1, time 0.5 (about 1.9 Hz), rendered at 44.1 kHz; level = RMS in 23 ms windows. The LFO starts at the bottom of its triangle.");
    const auto cells = gridCells (figure.contentArea(), (int) std::size (rows), 1, 14);

    for (size_t r = 0; r < std::size (rows); ++r)
    {
        // Works on a copy of the row's settings, so the two runs differ in motion alone. The LFO
        // target goes in under the ID "resonator".
        const auto withMotion = [&row = rows[r]] (const char* motion)
        {
            auto settings = row.settings;
            settings.push_back ({ "resonator", row.target });
            settings.push_back ({ "time", "0.5" });
            settings.push_back ({ "motion", motion });
            return settings;
        };
        const auto modulated = measureLevelOverTime (renderer, *rows[r].input, withMotion ("1"), rows[r].side);
        const auto steady = measureLevelOverTime (renderer, *rows[r].input, withMotion ("0"), rows[r].side);

        // The limits span both traces, so neither is cut off. Dereferencing these results requires
        // at least one point in each trace.
        auto low = std::min (*std::min_element (modulated.y.begin(), modulated.y.end()),
                             *std::min_element (steady.y.begin(), steady.y.end()));
        auto high = std::max (*std::max_element (modulated.y.begin(), modulated.y.end()),
                              *std::max_element (steady.y.begin(), steady.y.end()));
        // Traces from -30 to -10 dB get a pad of 2.4 and limits of -33 and -7. The minimum of 1.5
        // keeps the axis from collapsing when both traces are flat.
        const auto pad = std::max (1.5, (high - low) * 0.12);
        low = std::floor (low - pad);
        high = std::ceil (high + pad);

        Panel panel;
        panel.title = juce::String ("LFO ") + rows[r].target + "  -  " + rows[r].description;
        // The panels are stacked over the same time span, so only the bottom one names the axis.
        panel.x = { r + 1 == std::size (rows) ? "time (s)" : "", 0.0, seconds, false, niceTicks (0.0, seconds, 6), {} };
        // Limits of -33 and -7 give a raw step of 6.5, rounded up to 10, and ticks at -30, -20 and
        // -10.
        panel.y = { rows[r].side ? "side level (dB)" : "level (dB)", low, high, false, niceTicks (low, high, 4), {} };
        panel.legend = LegendPlace::titleRow;
        panel.series.push_back (makeSeries ("motion 0 (no LFO)", steady, referenceGrey, 1.6f, true));
        panel.series.push_back (makeSeries ("motion 1", modulated, black, 2.0f));
        figure.drawPanel (cells[r], panel);
    }
    return figure.image();
}
} // namespace vplot
