// What `render` says of a finished render: the one-screen summary and its JSON are two
// printings of this one report (render_report.cpp).
#pragma once

#include "loudness.h"
#include "parameter_settings.h"
#include "signal_levels.h"

#include <ostream>
#include <string>
#include <vector>

namespace vhost
{
// One side of the plug-in, as measured.
struct SignalMeasures
{
    Loudness loudness;
    std::vector<ChannelLevels> channels;
};

struct RenderReport
{
    std::string plugin;

    std::string inputFile;      // empty when a built-in programme was rendered
    std::string demo;           // that programme's name
    std::string inputFormat;    // the file's ("WAV file"), its bits, channels and rate
    int inputBits = 0, inputChannels = 2;
    bool inputFloat = false;
    double inputRate = 0;       // the file's rate; a programme's is the render's
    double seconds = 0;         // as rendered, at the render's rate
    SignalMeasures in;

    std::string outputFile;
    bool outputFloat = false;   // else 24-bit
    double sampleRate = 0;      // the render's, and the output's
    SignalMeasures out;

    int blockSize = 0;
    bool realtime = false;
    std::string stateIn, preset, stateOut;
    std::vector<ResolvedSetting> settings;
    double processSeconds = 0;

    bool resampled() const;
};

// The keys of `render --json`, as `vornelle-host --help` lists them: scripts rely on
// them, so a key changes here and in the JSON printer together.
inline constexpr const char* renderJsonKeys = R"(  plugin, blockSize, processMode, preset, resampled, processSeconds
  input             {file, demo, sampleRate, seconds, levels}
  output            {file, sampleRate, bits, float, levels}
  levels            {loudness: {integratedLufs, rangeLu, truePeakDbtp},
                    channels[]: {peakDbfs, rmsDbfs}}; a measure with no
                    value says "-inf" or "too short"
  settings[]        {id, title, text, units, normalized}
)";

void printRenderText (const RenderReport&, std::ostream&);
void printRenderJson (const RenderReport&, std::ostream&);
} // namespace vhost
