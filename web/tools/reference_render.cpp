// Renders raw audio through the web page's engine, natively, the way the page's worklet
// does: blocks of 128 frames, the parameters read at the start of each block. The browser
// tests compare the page's output with this.
//
//   vornelle-web-reference RATE INPUT OUTPUT VALUES [BLOCK:VALUES ...]
//
// INPUT and OUTPUT are raw little-endian float32, planar: every left sample, then every
// right one. VALUES are the twelve parameter values in the host's order, separated by
// commas; BLOCK:VALUES takes other values from that block on (blocks counted from 0).
//
//   vornelle-web-reference --coefficient CUTOFF RATE
//
// prints the filters' frequency coefficient for that cutoff and rate as a C99 hex float.
#include "web_engine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int framesPerBlock = 128;
constexpr int parameterCount = 12;
using Values = std::vector<float>;

[[noreturn]] void fail (const std::string& message)
{
    std::cerr << "vornelle-web-reference: " << message << "\n";
    std::exit (2);
}

Values parseValues (const std::string& text)
{
    Values values;
    std::stringstream stream (text);
    std::string item;
    while (std::getline (stream, item, ','))
    {
        char* end = nullptr;
        const float v = std::strtof (item.c_str(), &end);
        if (item.empty() || end != item.c_str() + item.size())
            fail ("not a number: '" + item + "'");
        values.push_back (v);
    }
    if (values.size() != parameterCount)
        fail ("need " + std::to_string (parameterCount) + " values, got " + std::to_string (values.size()) + ": " + text);
    return values;
}

std::vector<float> readRaw (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        fail ("cannot read " + path);
    const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.size() % (2 * sizeof (float)) != 0)
        fail (path + " does not hold whole stereo frames of float32");
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::copy (bytes.begin(), bytes.end(), reinterpret_cast<char*> (samples.data()));
    return samples;
}

struct Arguments
{
    double rate = 0;
    std::string input, output, values;
    std::vector<std::string> changes;             // BLOCK:VALUES
    std::pair<float, float> coefficientOf {};     // --coefficient CUTOFF RATE
};

constexpr const char* usageLine = "usage: vornelle-web-reference RATE INPUT OUTPUT VALUES [BLOCK:VALUES ...]";

// The render's four words, or --coefficient and its two numbers instead of them.
CLI::Option* addOptions (CLI::App& tool, Arguments& arguments)
{
    auto* rate = tool.add_option ("RATE", arguments.rate, "the sample rate in Hz")
        ->check ([] (const std::string& text) { return std::strtod (text.c_str(), nullptr) > 0 ? "" : "must be above 0, got " + text; });
    tool.add_option ("INPUT", arguments.input, "raw float32 input, every left sample, then every right one");
    tool.add_option ("OUTPUT", arguments.output, "the raw float32 output, laid out as INPUT");
    tool.add_option ("VALUES", arguments.values, "the twelve parameter values in the host's order, separated by commas");
    tool.add_option ("BLOCK:VALUES", arguments.changes, "other values from that block on (blocks counted from 0)");
    return tool.add_option ("--coefficient", arguments.coefficientOf,
                            "print the filters' frequency coefficient for CUTOFF and RATE as a C99 hex float")
        ->type_name ("CUTOFF RATE")
        ->excludes (rate);
}
} // namespace

int main (int argc, char** argv)
{
    CLI::App tool ("Renders raw audio through the web page's engine, natively, as the page's worklet does.",
                   "vornelle-web-reference");
    Arguments arguments;
    const auto* coefficient = addOptions (tool, arguments);
    try
    {
        tool.parse (argc, argv);
    }
    catch (const CLI::CallForHelp&)
    {
        std::cout << tool.help();
        return 0;
    }
    catch (const CLI::ParseError& e)
    {
        fail (std::string (e.what()) + " (" + usageLine + ")");
    }

    if (coefficient->count() > 0)
    {
        const auto [cutoff, rate] = arguments.coefficientOf;
        std::printf ("%a\n", static_cast<double> (vf_filter_coefficient (cutoff, rate)));
        return 0;
    }
    if (tool.get_option ("VALUES")->count() == 0)
        fail (usageLine);

    const double rate = arguments.rate;
    const auto input = readRaw (arguments.input);
    std::map<long, Values> changes { { 0, parseValues (arguments.values) } };
    for (const auto& change : arguments.changes)
    {
        const auto colon = change.find (':');
        if (colon == std::string::npos || colon == 0)
            fail ("expected BLOCK:VALUES, got " + change);
        changes[std::strtol (change.substr (0, colon).c_str(), nullptr, 10)] = parseValues (change.substr (colon + 1));
    }

    VfEngine* engine = vf_engine_create (rate);
    if (engine == nullptr)
        fail ("out of memory");

    const size_t frames = input.size() / 2;
    std::vector<float> output (input.size());
    float* left = vf_engine_channel (engine, 0);
    float* right = vf_engine_channel (engine, 1);
    float* parameters = vf_engine_parameters (engine);
    for (size_t start = 0, block = 0; start < frames; start += framesPerBlock, ++block)
    {
        const auto change = changes.find (static_cast<long> (block));
        if (change != changes.end())
            std::copy (change->second.begin(), change->second.end(), parameters);

        const int n = static_cast<int> (std::min<size_t> (framesPerBlock, frames - start));
        std::copy_n (input.begin() + static_cast<long> (start), n, left);
        std::copy_n (input.begin() + static_cast<long> (frames + start), n, right);
        vf_engine_process (engine, n);
        std::copy_n (left, n, output.begin() + static_cast<long> (start));
        std::copy_n (right, n, output.begin() + static_cast<long> (frames + start));
    }
    vf_engine_destroy (engine);

    std::ofstream out (arguments.output, std::ios::binary);
    out.write (reinterpret_cast<const char*> (output.data()), static_cast<std::streamsize> (output.size() * sizeof (float)));
    if (! out)
        fail ("cannot write " + arguments.output);
    return 0;
}
