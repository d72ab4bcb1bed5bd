// Shared pieces of the host tests: the built bundle, a module opened once per suite,
// scratch folders, WAV fixtures and a runner for the vornelle-host executable.
#pragma once

#include "factory_sounds.h"
#include "module_loader.h"
#include "plugin_instance.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vhost::test
{
std::string bundlePath();
std::string toolPath();

// The factory sounds from the list in the source tree.
std::vector<FactorySound> factorySounds();

// The module stays loaded for a whole suite, as a host keeps it for a session.
class ModuleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static Vst3Module& module();
    static std::unique_ptr<PluginInstance> newInstance();

private:
    static std::unique_ptr<Vst3Module> loaded;
};

// A fresh folder under the system's temp folder, removed again with everything in it.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    std::filesystem::path operator/ (const std::string& name) const { return path / name; }
    std::vector<std::string> fileNames() const;   // sorted, hidden files included

    const std::filesystem::path path;
};

// Two channels that tell left from right and one block from the next: a ramp on the
// left, a sine on the right.
juce::AudioBuffer<float> distinctStereo (int numSamples);

void writeWav (const std::filesystem::path&, const juce::AudioBuffer<float>&, double sampleRate, int bits);
juce::AudioBuffer<float> readWav (const std::filesystem::path&, double* sampleRate = nullptr, int* bits = nullptr);
std::vector<char> fileBytes (const std::filesystem::path&);

struct ToolRun
{
    int exitCode = -1;
    std::string out, err;
};

// Whether /sys is the kernel's own folder, where nobody (not even root) makes a file: a
// folder that refuses any output, with a reason from the system.
bool kernelFolderRefusesFiles();

// vornelle-host with these arguments, as exec and posix_spawn take a program: its argument
// and environment arrays (this process's environment, without the leak check).
class ToolInvocation
{
public:
    explicit ToolInvocation (const std::vector<std::string>& arguments);
    ToolInvocation (const ToolInvocation&) = delete;   // the arrays point into the strings
    ToolInvocation& operator= (const ToolInvocation&) = delete;

    const char* path() const { return argumentStrings.front().c_str(); }
    char* const* argv() const { return argumentPointers.data(); }
    char* const* envp() const { return environmentPointers.data(); }

private:
    std::vector<std::string> argumentStrings, environmentStrings;
    std::vector<char*> argumentPointers, environmentPointers;
};

// Runs vornelle-host with these arguments in the given folder.
ToolRun runTool (const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder);

::testing::AssertionResult buffersEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace vhost::test
