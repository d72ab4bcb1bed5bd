// `render`: streams a file (or the demo signal) through the plug-in into a WAV file and
// prints a one-screen summary.
#include "commands.h"

#include "audio_io.h"
#include "batch_render.h"
#include "demo_signal.h"
#include "factory_sounds.h"
#include "file_names.h"
#include "host_error.h"
#include "json_output.h"
#include "loudness.h"
#include "render.h"
#include "resample.h"
#include "signal_levels.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace vhost
{
namespace
{
namespace fs = std::filesystem;

struct RenderCommandLine
{
    std::string bundle, input, output, stateIn, stateOut;
    std::vector<std::string> inputs;   // with an output folder: every file to render
    std::string outDir, preset;
    std::string demo = "music";   // the built-in programme rendered without INPUT
    std::optional<PresetFile> presetFile;
    std::vector<ParameterSetting> settings;
    std::optional<double> rate;
    int blockSize = 512, jobs = 1;
    bool asFloat = false;
    bool realtime = false;
    bool json = false;
    ExistingFile existing = ExistingFile::keep;
};

// The render command line as given, before any of it is checked.
struct RenderOptions
{
    std::vector<std::string> words, bundles, settings;
    std::string block, rate, stateIn, stateOut, preset, outDir, jobs, demo;
    bool asFloat = false, realtime = false, offline = false, overwrite = false, json = false;
};

// A folder is never an output: named where OUTPUT goes, it most likely means --out-dir.
// (Folders that hold a bundle's Contents are plug-ins, and are left for pickBundle.)
void refuseFolderAsOutput (const std::vector<std::string>& words)
{
    for (const auto& word : words)
    {
        std::error_code ignored;
        if (fs::is_directory (word, ignored) && ! looksLikeBundleName (word)
            && ! fs::is_directory (fs::path (word) / "Contents", ignored))
            throw UsageError (word + " is a folder; OUTPUT is one .wav file (to render into a folder: --out-dir "
                              + word + ")");
    }
}

// Every file a render reads. None of them may be written to, not even with --overwrite.
std::vector<std::string> filesReadBy (const RenderCommandLine& line)
{
    std::vector<std::string> read = line.inputs;
    for (const auto* path : { &line.input, &line.stateIn })
        if (! path->empty())
            read.push_back (*path);
    if (line.presetFile)
        read.push_back (line.preset);
    return read;
}

void refuseToWriteOverInputs (const RenderCommandLine& line)
{
    const auto inputs = filesReadBy (line);
    for (const auto* written : { &line.output, &line.stateOut })
        for (const auto& input : inputs)
            if (! written->empty() && sameFile (input, *written))
                throw UsageError (*written == line.output
                                      ? "OUTPUT is the INPUT file " + input + "; choose another name"
                                      : "--save-state would overwrite the input file " + input);
}

RenderCommandLine parseRenderArguments (const RenderOptions& options)
{
    RenderCommandLine line;
    auto words = options.words;
    refuseFolderAsOutput (words);
    line.bundle = pickBundle (words, options.bundles);
    line.existing = options.overwrite ? ExistingFile::replace : ExistingFile::keep;

    if (! options.outDir.empty())
    {
        if (words.empty())
            throw UsageError ("--out-dir needs at least one INPUT file");
        if (! options.stateOut.empty())
            throw UsageError ("--save-state keeps the state of one render; it cannot be used with --out-dir");
        line.inputs = words;
        line.outDir = options.outDir;
    }
    else
    {
        if (words.empty())
            throw UsageError ("render needs an OUTPUT file");
        if (words.size() > 2)
            throw UsageError ("render takes [INPUT] OUTPUT [BUNDLE], got an extra '" + words[2]
                              + "' (several inputs go into a folder: --out-dir DIR)");
        line.output = words.back();
        if (words.size() == 2)
            line.input = words.front();

        // One word is the demo's OUTPUT; a file that is already there was more likely
        // meant as INPUT, and is never replaced by a render of the demo, --overwrite or not.
        std::error_code ignored;
        if (words.size() == 1 && (fs::exists (line.output, ignored) || fs::is_symlink (line.output, ignored)))
            throw UsageError (line.output + " already exists: `render " + line.output
                              + " OUT.wav` renders it, `render NEW.wav` renders the demo into a new file");
        if (! hasExtension (line.output, ".wav"))
            throw UsageError ("OUTPUT must be a .wav file: " + line.output);
    }

    if (! options.jobs.empty())
        line.jobs = parseWholeNumber (options.jobs, "--jobs");
    if (line.jobs <= 0)
        throw UsageError ("--jobs must be at least 1, got " + std::to_string (line.jobs));

    // A factory sound first, so that each --set after it changes one of its values.
    if (looksLikePresetFile (options.preset))
    {
        line.preset = options.preset;
        line.presetFile = decodePresetFile (readWholeFile (options.preset, "preset file"), options.preset);
    }
    else if (! options.preset.empty())
    {
        const auto sounds = loadFactorySounds();
        const auto& sound = findFactorySound (sounds, options.preset);
        line.preset = sound.name;
        line.settings = sound.values;
    }

    if (! options.block.empty())
        line.blockSize = parseWholeNumber (options.block, "--block");
    if (line.blockSize <= 0)
        throw UsageError ("--block must be at least 1, got " + std::to_string (line.blockSize));
    if (! options.rate.empty())
        line.rate = parsePositiveNumber (options.rate, "--rate");

    for (const auto& assignment : options.settings)
        line.settings.push_back (parseSetting (assignment));

    line.stateIn = options.stateIn;
    line.stateOut = options.stateOut;
    refuseToWriteOverInputs (line);
    if (! line.stateOut.empty() && ! line.output.empty() && sameFile (line.stateOut, line.output))
        throw UsageError ("--save-state would overwrite " + line.output);

    // Refused before the render rather than after it; the write checks again.
    std::error_code ignored;
    if (line.existing == ExistingFile::keep)
        for (const auto* written : { &line.output, &line.stateOut })
            if (! written->empty() && fs::exists (*written, ignored))
                refuseToReplace (*written);

    if (! options.demo.empty())
    {
        if (options.demo != "music" && options.demo != "noise" && options.demo != "drums")
            throw UsageError ("--demo is music, noise or drums, got '" + options.demo + "'");
        if (! line.input.empty() || ! line.inputs.empty())
            throw UsageError ("--demo chooses what renders without INPUT; it cannot be used with an INPUT file");
        line.demo = options.demo;
    }

    line.asFloat = options.asFloat;
    line.realtime = options.realtime && ! options.offline;
    line.json = options.json;
    if (line.json && ! line.outDir.empty())
        throw UsageError ("--json prints the summary of one render; it cannot be used with --out-dir");
    return line;
}

// Progress on a terminal only; logs and pipes get just the summary.
class ProgressLine
{
public:
    ProgressLine() : enabled (isatty (STDERR_FILENO) != 0) {}
    ~ProgressLine() { finish(); }

    void update (int done, int total)
    {
        if (! enabled || total <= 0)
            return;
        const auto percent = (int) ((long long) done * 100 / total);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        std::fprintf (stderr, "\rrendering %3d%%", percent);
        std::fflush (stderr);
    }

    void finish()
    {
        if (enabled && lastPercent >= 0)
            std::fprintf (stderr, "\r              \r");
        lastPercent = -1;
    }

private:
    bool enabled;
    int lastPercent = -1;
};

std::string decibels (double value)
{
    char text[16];
    if (std::isinf (value))
        return value < 0 ? "-inf" : "inf";
    std::snprintf (text, sizeof (text), "%.1f", value);
    return std::string (text) == "-0.0" ? "0.0" : text;
}

void printSummary (const RenderCommandLine& line, const AudioFileData& source, const RenderRequest& request,
                   const RenderResult& result, std::ostream& out)
{
    const auto seconds = request.input.getNumSamples() / request.sampleRate;
    char text[512];

    out << "plug-in   " << line.bundle << "\n";
    if (line.input.empty())
        std::snprintf (text, sizeof (text), "input     demo signal (%s), %.2f s, 2 ch\n", line.demo.c_str(), seconds);
    else
        std::snprintf (text, sizeof (text), "input     %s (%s, %d-bit%s, %d ch, %.0f Hz), %.2f s\n", line.input.c_str(),
                       source.formatName.c_str(), source.bitsPerSample, source.floatingPoint ? " float" : "",
                       source.samples.getNumChannels(), source.sampleRate, seconds);
    out << text;
    if (! line.input.empty() && source.samples.getNumChannels() == 1)
        out << "          mono, fed to both channels\n";
    if (! line.input.empty() && ratesDiffer (source.sampleRate, request.sampleRate))
        out << "          " << describeResampling (source.sampleRate, request.sampleRate) << "\n";

    std::snprintf (text, sizeof (text), "output    %s (WAV, %s, 2 ch, %.0f Hz)\n", line.output.c_str(),
                   line.asFloat ? "32-bit float" : "24-bit", request.sampleRate);
    out << text;
    std::snprintf (text, sizeof (text), "process   %.0f Hz, blocks of %d, %s, 32-bit float\n", request.sampleRate,
                   request.blockSize, line.realtime ? "realtime" : "offline");
    out << text;
    if (! line.stateIn.empty())
        out << "state     loaded from " << line.stateIn << "\n";
    if (! line.preset.empty())
        out << "preset    " << line.preset << "\n";
    if (! line.stateOut.empty())
        out << "state     saved to " << line.stateOut << "\n";

    if (! result.applied.empty())
    {
        out << "settings\n";
        for (const auto& s : result.applied)
        {
            std::snprintf (text, sizeof (text), "  %-10s = %s%s%s   (normalized %.6g)\n", s.parameter.title.c_str(),
                           s.text.c_str(), s.parameter.units.empty() ? "" : " ", s.parameter.units.c_str(), s.normalized);
            out << text;
        }
    }

    const auto inLoudness = measureLoudness (request.input, request.sampleRate);
    const auto outLoudness = measureLoudness (result.output, request.sampleRate);
    out << "loudness         integrated      range   true peak\n";
    const auto loudnessRow = [&] (const char* label, const Loudness& l)
    {
        std::snprintf (text, sizeof (text), "  %-14s %11s %10s %11s\n", label, loudnessText (l.integratedLufs, "LUFS").c_str(),
                       loudnessText (l.rangeLu, "LU").c_str(), truePeakText (l.truePeakDbtp).c_str());
        out << text;
    };
    loudnessRow ("in", inLoudness);
    loudnessRow ("out", outLoudness);

    const auto inLevels = measureLevels (request.input);
    const auto outLevels = measureLevels (result.output);
    out << "levels    (dBFS)   peak L   peak R    RMS L    RMS R\n";
    const auto row = [&] (const char* label, const std::vector<ChannelLevels>& levels)
    {
        const auto& left = levels[0];
        const auto& right = levels.size() > 1 ? levels[1] : levels[0];
        std::snprintf (text, sizeof (text), "  %-14s %8s %8s %8s %8s\n", label, decibels (left.peakDb).c_str(),
                       decibels (right.peakDb).c_str(), decibels (left.rmsDb).c_str(), decibels (right.rmsDb).c_str());
        out << text;
    };
    row ("in", inLevels);
    row ("out", outLevels);

    const auto speed = result.processSeconds > 0 ? seconds / result.processSeconds : 0.0;
    std::snprintf (text, sizeof (text), "time      %.3f s processing, %.1fx real time\n", result.processSeconds, speed);
    out << text;
}
Json loudnessJson (const Loudness& l)
{
    const auto number = [] (const std::optional<double>& value) -> Json
    {
        if (! value)
            return "too short";
        if (std::isinf (*value))
            return "-inf";
        return std::round (*value * 100.0) / 100.0;
    };
    return { { "integratedLufs", number (l.integratedLufs) }, { "rangeLu", number (l.rangeLu) },
             { "truePeakDbtp", number (l.truePeakDbtp) } };
}

Json levelsJson (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    auto channels = Json::array();
    for (const auto& level : measureLevels (samples))
        channels.push_back ({ { "peakDbfs", std::isinf (level.peakDb) ? Json ("-inf") : Json (std::round (level.peakDb * 100.0) / 100.0) },
                              { "rmsDbfs", std::isinf (level.rmsDb) ? Json ("-inf") : Json (std::round (level.rmsDb * 100.0) / 100.0) } });
    return { { "loudness", loudnessJson (measureLoudness (samples, sampleRate)) }, { "channels", channels } };
}

// The summary for scripts: the same facts as the text, keys listed in the tool's help.
void printSummaryJson (const RenderCommandLine& line, const AudioFileData& source, const RenderRequest& request,
                       const RenderResult& result, std::ostream& out)
{
    Json input = { { "file", line.input.empty() ? Json (nullptr) : Json (line.input) },
                   { "demo", line.input.empty() ? Json (line.demo) : Json (nullptr) },
                   { "sampleRate", line.input.empty() ? request.sampleRate : source.sampleRate },
                   { "seconds", request.input.getNumSamples() / request.sampleRate },
                   { "levels", levelsJson (request.input, request.sampleRate) } };
    auto settings = Json::array();
    for (const auto& s : result.applied)
        settings.push_back ({ { "id", s.requested.name }, { "title", s.parameter.title }, { "text", s.text },
                              { "units", s.parameter.units }, { "normalized", s.normalized } });
    printJson ({ { "plugin", line.bundle },
                 { "input", input },
                 { "output", { { "file", line.output }, { "sampleRate", request.sampleRate },
                               { "bits", line.asFloat ? 32 : 24 }, { "float", line.asFloat },
                               { "levels", levelsJson (result.output, request.sampleRate) } } },
                 { "resampled", ! line.input.empty() && ratesDiffer (source.sampleRate, request.sampleRate) },
                 { "blockSize", request.blockSize },
                 { "processMode", line.realtime ? "realtime" : "offline" },
                 { "preset", line.preset.empty() ? Json (nullptr) : Json (line.preset) },
                 { "settings", settings },
                 { "processSeconds", result.processSeconds } },
               out);
}

// What every render of the command line shares: all but the input and its rate.
RenderRequest requestFrom (const RenderCommandLine& line)
{
    RenderRequest request;
    request.blockSize = line.blockSize;
    request.processMode = line.realtime ? Steinberg::Vst::kRealtime : Steinberg::Vst::kOffline;
    request.settings = line.settings;
    request.preset = line.presetFile;
    if (! line.stateIn.empty())
        request.state = readWholeFile (line.stateIn, "state file");
    return request;
}

int renderIntoFolder (const RenderCommandLine& line)
{
    BatchSettings settings;
    settings.request = requestFrom (line);
    settings.rate = line.rate;
    settings.asFloat = line.asFloat;
    settings.existing = line.existing;
    return renderBatch (line.bundle, planBatch (line.inputs, line.outDir, filesReadBy (line)), settings, line.jobs,
                        std::cout, std::cerr);
}

int runRender (const RenderOptions& options)
{
    const auto line = parseRenderArguments (options);
    if (! line.outDir.empty())
        return renderIntoFolder (line);

    AudioFileData source;
    if (! line.input.empty())
        source = readAudioFile (line.input);   // before the state file, as its errors come first
    auto request = requestFrom (line);
    if (line.input.empty())
    {
        request.sampleRate = line.rate.value_or (48000.0);
        request.input = bufferFrom (line.demo == "noise"   ? makeNoiseProgramme (request.sampleRate)
                                    : line.demo == "drums" ? makeDrumsProgramme (request.sampleRate)
                                                           : makeDemoSignal (request.sampleRate));
    }
    else
    {
        request.sampleRate = line.rate.value_or (source.sampleRate);
        // The rate and shape first: resampling to a rate the plug-in refuses is wasted work.
        validateRenderShape (source.samples.getNumChannels(), request.sampleRate, request.blockSize);
        request.input = ratesDiffer (source.sampleRate, request.sampleRate)
                            ? resample (source.samples, source.sampleRate, request.sampleRate)
                            : source.samples;
    }
    validateRenderShape (request.input.getNumChannels(), request.sampleRate, request.blockSize);

    ProgressLine progress;
    request.progress = [&progress] (int done, int total) { progress.update (done, total); };

    const auto result = renderThroughModule (line.bundle, request);
    progress.finish();

    // Nothing is replaced before the render has succeeded.
    writeWavFile (line.output, result.output, request.sampleRate, line.asFloat, line.existing);
    if (! line.stateOut.empty())
        writeFileAtomically (line.stateOut, result.stateAfter, line.existing);

    if (line.json)
        printSummaryJson (line, source, request, result, std::cout);
    else
        printSummary (line, source, request, result, std::cout);
    return 0;
}
} // namespace

Command addRenderCommand (CLI::App& tool)
{
    auto options = std::make_shared<RenderOptions>();
    auto* command = addCommand (tool, "render",
                                "Streams INPUT (WAV, AIFF, FLAC or Ogg Vorbis; mono feeds both channels) through the\n"
                                "plug-in into OUTPUT, a WAV file, and prints a summary:\n"
                                "  render INPUT OUTPUT.wav    your own file\n"
                                "  render OUTPUT.wav          a built-in six-second demo (chords, bass, drums); no\n"
                                "                             input needed, and OUTPUT must not exist yet, even\n"
                                "                             with --overwrite\n"
                                "An existing file is never replaced unless --overwrite is given, and never one the\n"
                                "render reads (INPUT, --state, a .vstpreset). OUTPUT (and the state file) are\n"
                                "written to a hidden file beside the target and take its name only when everything\n"
                                "succeeded.");
    command->add_option ("FILES", options->words, "[INPUT] OUTPUT [BUNDLE], or with --out-dir: INPUT... [BUNDLE]")
        ->type_name ("");
    command->add_option ("--preset", options->preset,
                         "start from a factory sound (see `vornelle-host presets`) or a .vstpreset file; "
                         "--set settings change it")
        ->type_name ("NAME");
    addRepeatedOption (*command, "--set", options->settings,
                       "a parameter setting; may be repeated. ID is the string ID (hp_freq, type, ...), the title "
                       "(\"HP FREQ\"), Bypass/byps, or the VST3 ID number. VALUE is in the parameter's units "
                       "(Hz, dB, ...), a choice name (\"Warps Fold\") or index, or on/off for Bypass")
        ->type_name ("ID=VALUE");
    command->add_option ("--state", options->stateIn,
                         "load a state saved with --save-state before rendering; --set settings are applied after it")
        ->type_name ("FILE");
    command->add_option ("--save-state", options->stateOut, "save the component state after rendering")->type_name ("FILE");
    command->add_option ("--block", options->block, "samples per process() call (default 512)")->type_name ("N");
    command->add_option ("--rate", options->rate,
                         "processing rate (default: the input's, 48000 for the demo); an input at another rate "
                         "is resampled to it (soxr, high quality) and OUTPUT is written at it")
        ->type_name ("HZ");
    command->add_option ("--demo", options->demo,
                         "without INPUT: music (the default; chords, bass, drums, 6 s), noise (pink noise "
                         "that swells and fades, 8 s) or drums (loud hits, plucked bass, chord stabs and held "
                         "tones, 7.2 s)")
        ->type_name ("NAME");
    command->add_flag ("--json", options->json, "print the summary as JSON (keys listed in vornelle-host --help)");
    command->add_option ("--out-dir", options->outDir,
                         "render every INPUT into this folder, as NAME.wav (the folder is made if missing); a file "
                         "that fails is reported and the others go on")
        ->type_name ("DIR");
    command->add_option ("--jobs", options->jobs, "with --out-dir: how many files render at the same time (default 1)")
        ->type_name ("N");
    command->add_flag ("--overwrite", options->overwrite,
                       "replace OUTPUT (with --out-dir: the files in it; also the --save-state file) if it exists; "
                       "never a file the render reads, nor an existing file named as the demo's only OUTPUT");
    command->add_flag ("--float", options->asFloat, "write 32-bit float WAV (default 24-bit integer)");
    command->add_flag ("--realtime", options->realtime, "set up processing as kRealtime (default kOffline)");
    command->add_flag ("--offline", options->offline, "set up processing as kOffline (the default)");
    addBundleOption (*command, options->bundles);
    return { command, [options] { return runRender (*options); } };
}
} // namespace vhost
