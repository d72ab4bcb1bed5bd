// How far a render (or a batch of them) has come, on stderr: a bar that redraws itself on
// a terminal, plain lines now and then when asked for in a pipe or log, or nothing.
#pragma once

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vhost
{
enum class ProgressStyle
{
    none,
    bar,     // one line, redrawn in place: only on a terminal
    lines    // a plain line every tenth of the way: no control characters
};

// --quiet shows nothing; --progress shows progress even where stderr is not a terminal;
// by default only a terminal gets the bar.
ProgressStyle chooseProgressStyle (bool quiet, bool progress, bool stderrIsTerminal);

class ProgressDisplay
{
public:
    // `names`: the inputs, in order; a batch shows its counter and every file in flight.
    ProgressDisplay (ProgressStyle, std::vector<std::string> names);
    ~ProgressDisplay();

    // Safe to call from several threads at once.
    void update (size_t file, double fraction);
    void finished (size_t file);

    // Prints a finished line of text to `out` (the bar is taken away first and drawn
    // again after, so the two never mix on a terminal).
    void print (std::ostream& out, const std::string& text);

    // Takes the bar away for good; later updates show nothing.
    void stop();

private:
    double overall() const;
    std::string timeLeft (double done) const;
    void draw();
    void clear();

    ProgressStyle style;
    std::vector<std::string> names;
    std::vector<double> fractions;   // of each file: below 0 while it has not started
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::mutex mutex;
    int lastPercent = -1, lastTenth = 0;
    bool barShown = false;
};
} // namespace vhost
