// Many inputs through the same settings into one output folder: the module is loaded
// once, up to `jobs` files render at the same time, and a file that fails is reported
// in one line while the others go on.
#pragma once

#include "audio_io.h"
#include "progress_display.h"
#include "render.h"

#include <ostream>
#include <string>
#include <vector>

namespace vhost
{
struct BatchFile
{
    std::string input, output;
};

struct BatchSettings
{
    RenderSetup setup;                           // all but the input and its rate
    std::optional<double> rate;                  // else each input's own
    bool asFloat = false;
    ExistingFile existing = ExistingFile::keep;   // an output already in the folder
    ProgressStyle progress = ProgressStyle::none;
};

// The output for each input: its name with .wav, in the folder, which is made when it
// is missing (one level, as mkdir does). Throws UsageError when two inputs would write
// the same file or an output would land on a file the batch reads (`filesRead`: the
// inputs, a state or preset file).
std::vector<BatchFile> planBatch (const std::vector<std::string>& inputs, const std::string& folder,
                                  const std::vector<std::string>& filesRead);

// Shows progress on stderr as `settings.progress` says (each file in flight and the
// whole batch), prints a line per file as it finishes ("[2/5] b.flac -> out/b.wav ...") on `out`,
// each failure as one line on `err`, and returns 0, or the worst exit status among the
// failures (2 for a bad input, 1 for a plug-in failure). Throws HostError only when
// the module cannot be loaded at all.
int renderBatch (const std::string& bundlePath, const std::vector<BatchFile>&, const BatchSettings&, int jobs,
                 std::ostream& out, std::ostream& err);
} // namespace vhost
