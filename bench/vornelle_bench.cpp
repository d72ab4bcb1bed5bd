// vornelle-bench: for each benchmark setting, the block-wise chain, the per-sample chain
// it replaced, the setting's libm floor and, where built, the plug-in module as a host
// runs it: the VST3 through its API, the LV2 through lilv. Prints a Markdown table. Run it by hand on an idle machine; the numbers are
// wall-clock, best of several runs.
//
//   vornelle-bench [--quick] [--case NAME] [--runs N] [--bundle PATH] [--no-module]
//     --quick      a handful of frames, one run each: checks that everything runs
//     --case NAME  only the settings whose name contains NAME
//     --runs N     runs per figure, the best of which is printed (41)
#include "bench_cases.h"
#include "libm_floor.h"
#include "plain_chain.h"

#if VORNELLE_BENCH_MODULE
#include "lv2_timing.h"
#include "module_timing.h"
#endif

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace vornelle;
using namespace vornelle::bench;

constexpr double kSampleRate = 48000.0;
constexpr int kChainBlock = 64;

struct Options {
    bool quick = false;
    bool module = true;
    std::string only;
    std::string bundle;
    int runs = 41;
};

// Stereo white noise in [-1, 1), the channels uncorrelated.
std::vector<float> whiteNoise(int frames, std::uint32_t seed)
{
    std::vector<float> v(static_cast<std::size_t>(frames));
    for (auto& s : v) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

// Results are added here so that the optimiser cannot drop the work that made them.
volatile float resultSink = 0.0f;

using ChainFunction = void (*)(DspState&, const BlockParameters&, float*, float*, int) noexcept;

// Best of `repetitions` passes over the input in 64-frame blocks, in place in a copy of
// the input made before the clock starts, so only the chain is timed.
double chainNsPerFrame(ChainFunction process, const BlockParameters& p, const std::vector<float>& left,
                       const std::vector<float>& right, int repetitions)
{
    const int frames = static_cast<int>(left.size());
    std::vector<float> l, r;
    double best = 1e30;
    float checksum = 0.0f;
    for (int rep = 0; rep < repetitions; ++rep) {
        l = left;
        r = right;
        DspState state;
        prepareDspState(state, kSampleRate);
        const auto started = std::chrono::steady_clock::now();
        for (int start = 0; start < frames; start += kChainBlock)
            process(state, p, l.data() + start, r.data() + start, std::min(kChainBlock, frames - start));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        checksum += l[0] + r[static_cast<std::size_t>(frames) - 1];
    }
    resultSink = resultSink + checksum;
    return best * 1e9 / frames;
}

double floorNsPerFrame(const LibmCalls& calls, int repetitions)
{
    if (calls.empty())
        return 0.0;
    std::vector<float> sink;
    double best = 1e30;
    for (int rep = 0; rep < repetitions; ++rep)
        best = std::min(best, timeLibmCalls(calls, sink));
    resultSink = resultSink + (sink.empty() ? 0.0f : sink[sink.size() / 2]);
    return best * 1e9 / calls.frames;
}

double instancesPerCore(double nsPerFrame) { return 1e9 / (nsPerFrame * kSampleRate); }

std::string number(double v, const char* format = "%.1f")
{
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

constexpr const char* usageLine = "usage: vornelle-bench [--quick] [--case NAME] [--runs N] [--bundle PATH] [--no-module]";

void addOptions(CLI::App& tool, Options& options)
{
    auto* quick = tool.add_flag("--quick", options.quick, "a handful of frames, one run each: checks that everything runs");
    tool.add_option("--case", options.only, "only the settings whose name contains NAME")->type_name("NAME");
    tool.add_option("--runs", options.runs, "runs per figure, the best of which is printed (41)")
        ->type_name("N")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()))
        ->excludes(quick);
    auto* noModule = tool.add_flag_function(
        "--no-module", [&options](std::int64_t) { options.module = false; }, "time the chain only, not the plug-in module");
    tool.add_option("--bundle", options.bundle, "the VST3 bundle to time (default: the one built with this tool)")
        ->type_name("PATH")
        ->excludes(noModule);
}

int run(const Options& options)
{
    // Short runs, many of them: on a shared machine the best run is the one that was not
    // interrupted, so it is the most repeatable figure.
    const int frames = options.quick ? 1024 : 8192;
    const int repetitions = options.quick ? 1 : options.runs;
    const std::vector<float> left = whiteNoise(frames, 1u), right = whiteNoise(frames, 2u);

#if VORNELLE_BENCH_MODULE
    std::unique_ptr<ModuleBench> module;
    std::unique_ptr<Lv2Bench> lv2;
    if (options.module) {
        module = std::make_unique<ModuleBench>(options.bundle.empty() ? VORNELLE_BENCH_DEFAULT_BUNDLE : options.bundle);
        lv2 = std::make_unique<Lv2Bench>(VORNELLE_BENCH_LV2_BUNDLE, VORNELLE_BENCH_LV2_URI);
    }
#endif

    std::printf("48 kHz stereo white noise, %d frames; chain in %d-frame blocks; best of %d runs; ns per stereo frame\n\n",
                frames, kChainBlock, repetitions);
    std::printf("| case | chain | instances/core | plain chain | speed-up | libm floor (calls per frame) | chain / floor |"
                " module, 64 | module, 512 | LV2, 512 |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const BenchCase& c : benchCases()) {
        if (!options.only.empty() && std::string(c.name).find(options.only) == std::string::npos)
            continue;
        const double chain = chainNsPerFrame(vornelle::processStereoBlock, c.params, left, right, repetitions);
        const double plain = chainNsPerFrame(vornelle::plain::processStereoBlock, c.params, left, right, repetitions);
        const LibmCalls calls = gatherLibmCalls(c.params, kSampleRate, left, right, kChainBlock);
        const double floor = floorNsPerFrame(calls, repetitions);
        std::string module64 = "-", module512 = "-", lv2512 = "-";
#if VORNELLE_BENCH_MODULE
        if (module) {
            module64 = number(module->nsPerFrame(c.params, left, right, 64, repetitions));
            module512 = number(module->nsPerFrame(c.params, left, right, 512, repetitions));
            lv2512 = number(lv2->nsPerFrame(c.params, left, right, 512, repetitions));
        }
#endif
        std::printf("| %s | %s | %s | %s | %s× | %s (%s) | %s |  %s | %s | %s |\n", c.name, number(chain).c_str(),
                    number(instancesPerCore(chain), "%.0f").c_str(), number(plain).c_str(),
                    number(plain / chain, "%.2f").c_str(), calls.empty() ? "0" : number(floor).c_str(),
                    calls.describe().c_str(), calls.empty() ? "-" : (number(chain / floor, "%.2f") + "×").c_str(),
                    module64.c_str(), module512.c_str(), lv2512.c_str());
        std::fflush(stdout);
    }

#if VORNELLE_BENCH_MODULE
    if (module) {
        const auto life = module->lifecycle(options.quick ? 1 : 20);
        std::printf("\nInstance create + connect + prepare (48 kHz, 512) + destroy: best %.0f µs, median %.0f µs\n",
                    life.bestMicroseconds, life.medianMicroseconds);
        std::printf("Heap one more prepared instance holds: %lld bytes\n", module->instanceBytes());
    }
#endif
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App tool("Times the block-wise chain against the per-sample chain, the libm floor and the plug-in\n"
                  "module, for each benchmark setting, and prints a Markdown table.",
                  "vornelle-bench");
    Options options;
    addOptions(tool, options);
    try {
        tool.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(tool.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "vornelle-bench: %s (%s)\n", e.what(), usageLine);
        return 2;
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vornelle-bench: %s\n", e.what());
        return 1;
    }
}
