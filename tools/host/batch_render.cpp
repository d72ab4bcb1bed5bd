// Renders a batch of files through one loaded module.
#include "batch_render.h"

#include "audio_io.h"
#include "file_render.h"
#include "host_error.h"
#include "loudness.h"
#include "resample.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace vhost
{
namespace
{
namespace fs = std::filesystem;

struct FileOutcome
{
    int status = 0;           // 0, or the exit status the failure calls for
    std::string message;      // the failure, or a short account of the result
    double seconds = 0;       // of audio rendered
};

// What a line of the batch says of a result: loudness first, as engineers read it.
std::string resultText (const Loudness& loudness)
{
    if (std::isinf (loudness.truePeakDbtp))
        return "silent";
    return loudnessText (loudness.integratedLufs, "LUFS") + ", range " + loudnessText (loudness.rangeLu, "LU")
           + ", true peak " + truePeakText (loudness.truePeakDbtp);
}

FileOutcome renderFile (Vst3Module& module, std::mutex& hostThread, const BatchFile& file, const BatchSettings& settings,
                        const std::function<void (double)>& progress)
{
    try
    {
        std::error_code ignored;
        if (settings.existing == ExistingFile::keep && fs::exists (file.output, ignored))
            refuseToReplace (file.output);

        RenderInput input (file.input);
        auto setup = settings.setup;
        input.prepare (settings.rate, setup.blockSize);
        setup.sampleRate = input.renderRate();
        setup.hostThread = &hostThread;
        WavFileWriter writer (file.output, setup.sampleRate, 2, settings.asFloat, settings.existing);

        // Instances are made and unmade where a host does it: on its one UI thread.
        auto unmake = [&hostThread] (PluginInstance* instance)
        {
            const std::lock_guard<std::mutex> lock (hostThread);
            delete instance;
        };
        std::unique_ptr<PluginInstance, decltype (unmake)> plugin (nullptr, unmake);
        {
            const std::lock_guard<std::mutex> lock (hostThread);
            plugin.reset (new PluginInstance (module));
        }
        const auto outcome = renderIntoWavFile (*plugin, input, setup, writer, progress);
        plugin.reset();
        writer.finish();

        return { 0,
                 resultText (outcome.out.loudness)
                     + (input.resampled() ? ", " + describeResampling (input.fileRate(), input.renderRate()) : ""),
                 (double) input.renderFrames() / input.renderRate() };
    }
    catch (const UsageError& e)
    {
        return { 2, e.what() };
    }
    catch (const std::exception& e)
    {
        return { 1, e.what() };
    }
}
} // namespace

std::vector<BatchFile> planBatch (const std::vector<std::string>& inputs, const std::string& folder,
                                  const std::vector<std::string>& filesRead)
{
    std::error_code error;
    if (fs::exists (folder, error) && ! fs::is_directory (folder, error))
        throw UsageError ("--out-dir is not a folder: " + folder + " is a file");

    std::vector<BatchFile> files;
    std::map<std::string, std::string> writers;   // output → the input that writes it
    for (const auto& input : inputs)
    {
        const auto output = (fs::path (folder) / fs::path (input).filename().replace_extension (".wav")).string();
        if (const auto [it, fresh] = writers.emplace (output, input); ! fresh)
            throw UsageError (it->second + " and " + input + " would both be written to " + output);
        for (const auto& other : filesRead)
            if (sameFile (other, output))
                throw UsageError ("rendering " + input + " would overwrite the input " + other);
        files.push_back ({ input, output });
    }
    // Made when the batch starts; a missing parent is refused now, as mkdir would.
    auto made = fs::absolute (fs::path (folder), error);
    if (! made.has_filename())   // "rendered/"
        made = made.parent_path();
    const auto parent = made.parent_path();
    if (! fs::exists (folder, error) && ! fs::is_directory (parent, error))
        throw UsageError ("--out-dir: cannot make the folder " + folder + ": " + parent.string() + " does not exist");
    return files;
}

int renderBatch (const std::string& bundlePath, const std::vector<BatchFile>& files, const BatchSettings& settings,
                 int jobs, std::ostream& out, std::ostream& err)
{
    const auto started = std::chrono::steady_clock::now();
    auto module = Vst3Module::open (bundlePath);

    // A setting the plug-in does not know, or a preset for another plug-in, would fail
    // every file alike: refused once, first.
    {
        PluginInstance probe (*module);
        if (settings.setup.preset)
            loadPresetFile (probe, *settings.setup.preset);
        const auto parameters = probe.parameters();
        for (const auto& setting : settings.setup.settings)
            resolveSetting (probe, parameters, setting);
    }

    // The folder is made only once the batch can render, so a refusal leaves nothing behind.
    std::error_code error;
    const auto folder = files.empty() ? fs::path (".") : fs::path (files.front().output).parent_path();
    if (! fs::is_directory (folder, error) && ! fs::create_directory (folder, error))
        throw UsageError ("--out-dir: cannot make the folder " + folder.string() + " (" + error.message() + ")");

    std::mutex hostThread, reporting;
    std::atomic<size_t> next { 0 };
    size_t finished = 0;
    int worstStatus = 0, failures = 0;
    double secondsRendered = 0;

    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back (fs::path (file.input).filename().string());
    ProgressDisplay progress (settings.progress, names);

    const auto work = [&]
    {
        for (size_t index; (index = next++) < files.size();)
        {
            const auto outcome = renderFile (*module, hostThread, files[index], settings,
                                             [&progress, index] (double done) { progress.update (index, done); });
            progress.finished (index);

            const std::lock_guard<std::mutex> lock (reporting);
            const auto counter = "[" + std::to_string (++finished) + "/" + std::to_string (files.size()) + "] ";
            secondsRendered += outcome.seconds;
            if (outcome.status == 0)
                progress.print (out, counter + files[index].input + " -> " + files[index].output + "  " + outcome.message + "\n");
            else
            {
                progress.print (err, "vornelle-host: " + counter + files[index].input + ": " + outcome.message + "\n");
                ++failures;
                worstStatus = std::max (worstStatus, outcome.status);
            }
        }
    };

    std::vector<std::thread> helpers;
    for (int i = 1; i < std::min<int> (jobs, (int) files.size()); ++i)
        helpers.emplace_back (work);
    work();
    for (auto& helper : helpers)
        helper.join();
    progress.stop();

    // As for one render: the pace of the whole batch, as the user waited for it.
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    char pace[96];
    std::snprintf (pace, sizeof (pace), "; %.2f s of audio in %.3f s, %.1fx real time", secondsRendered, elapsed,
                   elapsed > 0 ? secondsRendered / elapsed : 0.0);
    out << (files.size() - (size_t) failures) << " of " << files.size() << " files rendered"
        << (failures > 0 ? ", " + std::to_string (failures) + " failed" : std::string()) << pace << "\n";
    return worstStatus;
}
} // namespace vhost
