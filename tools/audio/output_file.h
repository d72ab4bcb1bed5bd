// A result that appears whole or not at all: it is written to a hidden file beside its
// target, which takes the target's name only once complete.
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vhost
{
// What becomes of a file that is already where a result is written.
enum class ExistingFile
{
    keep,      // refuse: the result is not written and UsageError says so
    replace    // the user asked for it
};

class OutputFile
{
public:
    // Makes the hidden file, or throws UsageError: the folder is missing or cannot be
    // written (with the system's reason), the target is a folder, or it exists and is to
    // be kept. A symbolic link to be replaced is followed: the file it points to gets the
    // result and the link stays.
    OutputFile (const std::string& path, ExistingFile);
    ~OutputFile();   // removes the hidden file unless it took the target's place

    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    const juce::File& file() const { return temporary; }

    // The whole contents at once, into the hidden file. Throws UsageError with the reason.
    void write (const std::vector<char>& bytes);

    // Gives the hidden file the target's name. A replaced file passes on its permissions
    // (and its owner and group, where the system lets us): only its contents change.
    // With ExistingFile::keep it never takes the place of a file that appeared meanwhile.
    // Throws UsageError.
    void commit();

private:
    std::string path;      // as the user named it
    juce::File target;     // where the result lands
    juce::File temporary;
    ExistingFile existing;
    bool committed = false;
    int unfinishedSlot = -1;
};

// From now on, a process stopped by Ctrl-C (SIGINT), SIGTERM or SIGHUP first removes the
// hidden files of results not yet in place, then stops as the signal asks; without this,
// an interrupted render leaves its unfinished file beside the target, out of sight.
void removeUnfinishedOutputsWhenInterrupted();

// The one-line refusal for a result that would land on an existing file.
[[noreturn]] void refuseToReplace (const std::string& path);
} // namespace vhost
