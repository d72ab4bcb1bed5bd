// `render`: streams a file (or the demo signal) through the plug-in into a WAV file and
// prints a one-screen summary.
#include "commands.h"

#include "audio_io.h"
#include "batch_render.h"
#include "demo_signal.h"
#include "factory_sounds.h"
#include "file_names.h"
#include "file_render.h"
#include "host_error.h"
#include "progress_display.h"
#include "render.h"
#include "render_report.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace vhost
{
namespace
{
namespace fs = std::filesystem;

// The built-in programmes, by the name --demo takes; the first is rendered when none is named.
struct DemoProgramme
{
    const char* name;
    ChannelSamples (*make) (double sampleRate);
};
const DemoProgramme demoProgrammes[] = { { "music", makeDemoSignal },
                                         { "noise", makeNoiseProgramme },
                                         { "drums", makeDrumsProgramme } };

std::vector<std::string> demoNames()
{
    std::vector<std::string> names;
    for (const auto& programme : demoProgrammes)
        names.push_back (programme.name);
    return names;
}

const DemoProgramme& demoProgramme (const std::string& name)
{
    for (const auto& programme : demoProgrammes)
        if (name == programme.name)
            return programme;
    return demoProgrammes[0];
}

struct RenderCommandLine
{
    std::string bundle, input, output, stateIn, stateOut;
    std::vector<std::string> inputs;   // with an output folder: every file to render
    std::string outDir, preset;
    std::string demo = demoProgrammes[0].name;   // the built-in programme rendered without INPUT
    std::optional<PresetFile> presetFile;
    std::vector<ParameterSetting> settings;
    std::optional<double> rate;
    int blockSize = 512, jobs = 1;
    bool asFloat = false;
    bool realtime = false;
    bool json = false;
    ProgressStyle progress = ProgressStyle::none;
    ExistingFile existing = ExistingFile::keep;
};

// The render command line as CLI11 read it: values typed and checked one by one, options
// that exclude each other refused. What depends on the words given is checked below.
struct RenderOptions
{
    std::vector<std::string> words, settings;
    BundleArguments bundles;
    std::string stateIn, stateOut, preset, outDir, demo;
    std::optional<int> blockSize, jobs;
    std::optional<double> rate;
    bool asFloat = false, realtime = false, offline = false, overwrite = false, json = false;
    bool quiet = false, progress = false;
};

bool isPlainFolder (const std::string& word)
{
    // Folders that hold a bundle's Contents are plug-ins, and are left for pickBundle.
    std::error_code ignored;
    return fs::is_directory (word, ignored) && ! looksLikeBundleName (word)
           && ! fs::is_directory (fs::path (word) / "Contents", ignored);
}

// A folder is never an input nor an output: named as either, it most likely means a batch.
// (Any folder reads as BUNDLE to the word sorter, so the words are looked at as given.)
void refuseFolders (const std::vector<std::string>& given, bool intoFolder)
{
    std::vector<std::string> words;
    for (const auto& word : given)
        if (! looksLikeBundle (word) || isPlainFolder (word))
            words.push_back (word);
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (! isPlainFolder (words[i]))
            continue;
        const auto isOutput = ! intoFolder && i + 1 == words.size();
        if (isOutput)
            throw UsageError (words[i] + " is a folder; OUTPUT is one .wav file (to render into a folder: --out-dir "
                              + words[i] + ")");
        const auto folder = fs::path (words[i]).lexically_normal().string();
        const auto trimmed = folder.size() > 1 && folder.back() == '/' ? folder.substr (0, folder.size() - 1) : folder;
        throw UsageError (words[i] + " is a folder, not an audio file (to render every file in it: render --out-dir "
                          "OUTDIR " + trimmed + "/*)");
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
    const auto& words = options.words;
    refuseFolders (options.bundles.given, ! options.outDir.empty());
    line.bundle = pickBundle (options.bundles);
    line.existing = options.overwrite ? ExistingFile::replace : ExistingFile::keep;
    if (options.jobs && options.outDir.empty())
        throw UsageError ("--jobs is how many files of a batch render at the same time; it needs --out-dir DIR");

    if (! options.outDir.empty())
    {
        if (words.empty())
            throw UsageError ("--out-dir needs at least one INPUT file");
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
    line.jobs = options.jobs.value_or (line.jobs);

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

    line.blockSize = options.blockSize.value_or (line.blockSize);
    // A WAV file stores its rate in whole Hz: any other would be written as it is not.
    if (options.rate && *options.rate != std::floor (*options.rate))
    {
        char rate[32];
        std::snprintf (rate, sizeof (rate), "%.10g", *options.rate);
        throw UsageError (std::string ("--rate must be a whole number of Hz (a WAV file stores no fraction), got ") + rate);
    }
    line.rate = options.rate;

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
        if (! line.input.empty() || ! line.inputs.empty())
            throw UsageError ("--demo chooses what renders without INPUT; it cannot be used with an INPUT file");
        line.demo = options.demo;
    }

    line.asFloat = options.asFloat;
    line.realtime = options.realtime && ! options.offline;
    line.json = options.json;
    line.progress = chooseProgressStyle (options.quiet, options.progress, isatty (STDERR_FILENO) != 0);
    return line;
}

// What the summary says of the render, measured once for both of its printings.
RenderReport reportOf (const RenderCommandLine& line, const RenderInput& input, const RenderSetup& setup,
                       const FileRenderOutcome& outcome)
{
    RenderReport report;
    report.plugin = line.bundle;
    report.inputFile = line.input;
    report.demo = line.demo;
    if (const auto* file = input.file())
    {
        report.inputFormat = file->formatName();
        report.inputBits = file->bitsPerSample();
        report.inputFloat = file->floatingPoint();
        report.inputLossy = report.inputFormat == "Ogg-Vorbis file";
    }
    report.inputChannels = input.isFile() ? input.numChannels() : 2;
    report.inputRate = input.isFile() ? input.fileRate() : setup.sampleRate;
    report.seconds = (double) input.renderFrames() / setup.sampleRate;
    report.in = outcome.in;

    report.outputFile = line.output;
    report.outputFloat = line.asFloat;
    report.sampleRate = setup.sampleRate;
    report.out = outcome.out;

    report.blockSize = setup.blockSize;
    report.realtime = line.realtime;
    report.stateIn = line.stateIn;
    report.preset = line.preset;
    report.stateOut = line.stateOut;
    report.settings = outcome.result.applied;
    report.values = outcome.result.values;
    report.processSeconds = outcome.result.processSeconds;
    return report;
}

// What every render of the command line shares: all but the input and its rate.
RenderSetup setupFrom (const RenderCommandLine& line)
{
    RenderSetup setup;
    setup.blockSize = line.blockSize;
    setup.processMode = line.realtime ? Steinberg::Vst::kRealtime : Steinberg::Vst::kOffline;
    setup.settings = line.settings;
    setup.preset = line.presetFile;
    if (! line.stateIn.empty())
        setup.state = readWholeFile (line.stateIn, "state file");
    return setup;
}

int renderIntoFolder (const RenderCommandLine& line)
{
    BatchSettings settings;
    settings.setup = setupFrom (line);
    settings.rate = line.rate;
    settings.asFloat = line.asFloat;
    settings.existing = line.existing;
    settings.progress = line.progress;
    return renderBatch (line.bundle, planBatch (line.inputs, line.outDir, filesReadBy (line)), settings, line.jobs,
                        std::cout, std::cerr);
}

// Seconds since this process started, as the user waits for it: from the kernel's record
// of the start, so that loading the tool counts too; from `fallback` where there is none.
double secondsSinceStart (std::chrono::steady_clock::time_point fallback)
{
    std::ifstream stat ("/proc/self/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    // The start time is the 22nd field, counted after the command name (which may hold spaces).
    std::istringstream fields (text.substr (std::min (text.size(), text.rfind (')') + 1)));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            startTicks = std::strtoull (field.c_str(), nullptr, 10);
    const auto sinceFallback = std::chrono::duration<double> (std::chrono::steady_clock::now() - fallback).count();
    timespec now {};
    const auto ticksPerSecond = sysconf (_SC_CLK_TCK);
    if (startTicks == 0 || ticksPerSecond <= 0 || clock_gettime (CLOCK_BOOTTIME, &now) != 0)
        return sinceFallback;
    const auto sinceStart = (double) now.tv_sec + now.tv_nsec * 1e-9 - (double) startTicks / (double) ticksPerSecond;
    // Loading takes moments: a start much earlier (a shell that exec'd us after its own
    // work, a sandbox whose clocks disagree) is not this command's, nor one after `fallback`.
    return sinceStart >= sinceFallback && sinceStart <= sinceFallback + 2.0 ? sinceStart : sinceFallback;
}

int runRender (const RenderOptions& options)
{
    const auto started = std::chrono::steady_clock::now();
    const auto line = parseRenderArguments (options);
    if (! line.outDir.empty())
        return renderIntoFolder (line);

    std::unique_ptr<RenderInput> input;
    if (! line.input.empty())
        input = std::make_unique<RenderInput> (line.input);   // before the state file, as its errors come first
    auto setup = setupFrom (line);
    if (input == nullptr)
    {
        const auto rate = line.rate.value_or (48000.0);
        input = std::make_unique<RenderInput> (bufferFrom (demoProgramme (line.demo).make (rate)));
        input->prepare (rate, setup.blockSize);
    }
    else
        input->prepare (line.rate, setup.blockSize);
    setup.sampleRate = input->renderRate();

    // Made before the plug-in loads, so an output that cannot be written is refused at once;
    // each takes its name only once the render and both writes have succeeded.
    WavFileWriter writer (line.output, setup.sampleRate, 2, line.asFloat, line.existing);
    std::optional<OutputFile> stateFile;
    if (! line.stateOut.empty())
        stateFile.emplace (line.stateOut, line.existing);
    FileRenderOutcome outcome;
    {
        const auto module = Vst3Module::open (line.bundle);
        PluginInstance plugin (*module);
        ProgressDisplay progress (line.progress, { line.input.empty() ? "demo (" + line.demo + ")" : line.input });
        outcome = renderIntoWavFile (plugin, *input, setup, writer, [&progress] (double done) { progress.update (0, done); });
        if (stateFile)
            stateFile->write (outcome.result.stateAfter);
        writer.finish();
        if (stateFile)
            stateFile->commit();
    }   // the plug-in unloaded too: all the user waits for but the summary

    auto report = reportOf (line, *input, setup, outcome);
    report.elapsedSeconds = secondsSinceStart (started);
    if (line.json)
        printRenderJson (report, std::cout);
    else
        printRenderText (report, std::cout);
    return 0;
}
} // namespace

Command addRenderCommand (CLI::App& tool)
{
    auto options = std::make_shared<RenderOptions>();
    auto* command = addCommand (tool, "render",
                                "Streams INPUT (WAV, AIFF, FLAC or Ogg Vorbis; mono feeds both channels) through the\n"
                                "plug-in into OUTPUT, a WAV file, a piece at a time (an hour of audio takes no\n"
                                "more memory than a minute), and prints a summary:\n"
                                "  render INPUT OUTPUT.wav    your own file\n"
                                "  render OUTPUT.wav          a built-in six-second demo (chords, bass, drums); no\n"
                                "                             input needed, and OUTPUT must not exist yet, even\n"
                                "                             with --overwrite\n"
                                "An existing file is never replaced unless --overwrite is given, and never one the\n"
                                "render reads (INPUT, --state, a .vstpreset). OUTPUT (and the state file) are\n"
                                "written to a hidden file beside the target and take its name only when everything\n"
                                "succeeded.");
    Command render { command, {}, {} };
    addWordsBesideBundle (*command, "FILES", options->words, options->bundles,
                          "[INPUT] OUTPUT [BUNDLE], or with --out-dir: INPUT... [BUNDLE]");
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
    auto* saveState = command->add_option ("--save-state", options->stateOut, "save the component state after rendering")
                          ->type_name ("FILE");
    command->add_option ("--block", options->blockSize, "samples per process() call (default 512)")
        ->type_name ("N")
        ->transform (wholeNumber ("--block"))
        ->check (atLeast ("--block", 1));
    command->add_option ("--rate", options->rate,
                         "processing rate in whole Hz (default: the input's, 48000 for the demo); an input at "
                         "another rate is resampled to it (soxr, high quality) and OUTPUT is written at it")
        ->type_name ("HZ")
        ->transform (positiveNumber ("--rate"));
    command->add_option ("--demo", options->demo,
                         "without INPUT: music (the default; chords, bass, drums, 6 s), noise (pink noise "
                         "that swells and fades, 8 s) or drums (loud hits, plucked bass, chord stabs and held "
                         "tones, 7.2 s)")
        ->type_name ("NAME")
        ->check (oneOf ("--demo", demoNames()));
    auto* json = command->add_flag ("--json", options->json, "print the summary as JSON (keys listed in vornelle-host --help)");
    auto* outDir = command->add_option ("--out-dir", options->outDir,
                                        "render every INPUT into this folder, as NAME.wav (the folder is made if "
                                        "missing); a file that fails is reported and the others go on")
                       ->type_name ("DIR");
    command->add_option ("--jobs", options->jobs, "with --out-dir: how many files render at the same time (default 1)")
        ->type_name ("N")
        ->transform (wholeNumber ("--jobs"))
        ->check (atLeast ("--jobs", 1));
    command->add_flag ("--overwrite", options->overwrite,
                       "replace OUTPUT (with --out-dir: the files in it; also the --save-state file) if it exists; "
                       "never a file the render reads, nor an existing file named as the demo's only OUTPUT. Only "
                       "the contents change: the file keeps its permissions (and owner and group where allowed), "
                       "and a symbolic link is followed: the file it points to is replaced, the link stays");
    command->add_flag ("--quiet", options->quiet, "show no progress (the summary is still printed)");
    command->add_flag ("--progress", options->progress,
                       "show progress also when stderr is not a terminal: a plain line every tenth of the way "
                       "(on a terminal a bar is always shown, unless --quiet)");
    command->add_flag ("--float", options->asFloat, "write 32-bit float WAV (default 24-bit integer)");
    command->add_flag ("--realtime", options->realtime, "set up processing as kRealtime (default kOffline)");
    command->add_flag ("--offline", options->offline, "set up processing as kOffline (the default)");
    addBundleOption (*command, options->bundles);

    refuseTogether (render, saveState, outDir, "--save-state keeps the state of one render; it cannot be used with --out-dir");
    refuseTogether (render, json, outDir, "--json prints the summary of one render; it cannot be used with --out-dir");
    render.run = [options] { return runRender (*options); };
    return render;
}
} // namespace vhost
