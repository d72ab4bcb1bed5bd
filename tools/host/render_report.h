// What `render` says of a finished render: the one-screen summary and its JSON are two
// printings of this one report (render_report.cpp).
#pragma once

#include "file_render.h"
#include "parameter_settings.h"

#include <ostream>
#include <string>
#include <vector>

namespace vhost
{
struct RenderReport
{
    std::string plugin;

    std::string inputFile;      // empty when a built-in programme was rendered
    std::string demo;           // that programme's name
    std::string inputFormat;    // the file's ("WAV file"), its bits, channels and rate
    int inputBits = 0, inputChannels = 2;
    bool inputFloat = false;
    bool inputLossy = false;    // Ogg Vorbis: its bits say nothing of its quality
    double inputRate = 0;       // the file's rate; a programme's is the render's
    double seconds = 0;         // as rendered, at the render's rate
    SignalMeasures in;          // as fed to the plug-in (a mono input's loudness on both channels)

    std::string outputFile;
    bool outputFloat = false;   // else 24-bit
    double sampleRate = 0;      // the render's, and the output's
    SignalMeasures out;

    int blockSize = 0;
    bool realtime = false;
    std::string stateIn, preset, stateOut;
    std::vector<ResolvedSetting> settings;
    std::vector<ResolvedSetting> values;   // after a state or preset file: every parameter
    double processSeconds = 0;  // the plug-in's process() calls alone
    double elapsedSeconds = 0;  // the whole command, as the user waits for it

    bool resampled() const;
};

// The keys of `render --json`, as `vornelle-host --help` lists them: scripts rely on
// them, so a key changes here and in the JSON printer together.
inline constexpr const char* renderJsonKeys = R"(  plugin, blockSize, processMode, preset, resampled, processSeconds,
  elapsedSeconds    the whole render's wall-clock time; processSeconds is
                    the plug-in's processing alone
  input             {file, demo, sampleRate, seconds, levels}
  output            {file, sampleRate, bits, float, levels}
  levels            {loudness: {integratedLufs, rangeLu, truePeakDbtp},
                    channels[]: {peakDbfs, rmsDbfs}}; a measure with no
                    value says "-inf" or "too short"
  settings[]        {id, title, text, units, normalized}
  values[]          {title, text, units, normalized}: after --state or a
                    .vstpreset, every parameter as it rendered; else null
)";

void printRenderText (const RenderReport&, std::ostream&);
void printRenderJson (const RenderReport&, std::ostream&);
} // namespace vhost
