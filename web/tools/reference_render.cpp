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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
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
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && std::string (argv[1]) == "--coefficient")
    {
        std::printf ("%a\n", static_cast<double> (vf_filter_coefficient (std::strtof (argv[2], nullptr), std::strtof (argv[3], nullptr))));
        return 0;
    }
    if (argc < 5)
        fail ("usage: vornelle-web-reference RATE INPUT OUTPUT VALUES [BLOCK:VALUES ...]");

    const double rate = std::strtod (argv[1], nullptr);
    const auto input = readRaw (argv[2]);
    std::map<long, Values> changes { { 0, parseValues (argv[4]) } };
    for (int i = 5; i < argc; ++i)
    {
        const std::string change = argv[i];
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

    std::ofstream out (argv[3], std::ios::binary);
    out.write (reinterpret_cast<const char*> (output.data()), static_cast<std::streamsize> (output.size() * sizeof (float)));
    if (! out)
        fail (std::string ("cannot write ") + argv[3]);
    return 0;
}
