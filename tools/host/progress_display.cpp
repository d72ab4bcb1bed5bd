// The progress bar and its plain-line form.
#include "progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vhost
{
namespace
{
constexpr int barCells = 24;

int terminalColumns()
{
    winsize size {};
    // Asks about stderr because the bar is drawn there, whatever stdout is connected to. A
    // reported width of zero counts as unknown and gives 80.
    if (ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::string percentText (double fraction)
{
    // Rounded down, so 0.999 shows as 99% and 100% appears only when the work is complete.
    return std::to_string ((int) std::floor (fraction * 100.0)) + "%";
}
} // namespace

ProgressStyle chooseProgressStyle (bool quiet, bool progress, bool stderrIsTerminal)
{
    if (quiet)
        return ProgressStyle::none;
    // A terminal gets the bar even when --progress is given; that flag matters only where stderr
    // is not a terminal.
    if (stderrIsTerminal)
        return ProgressStyle::bar;
    return progress ? ProgressStyle::lines : ProgressStyle::none;
}

ProgressDisplay::ProgressDisplay (ProgressStyle chosen, std::vector<std::string> inputs)
    : style (chosen), names (std::move (inputs)), fractions (names.size(), -1.0)
{
}

ProgressDisplay::~ProgressDisplay()
{
    stop();
}

void ProgressDisplay::update (size_t file, double fraction)
{
    // The private methods read and change the shared state without locking, so they must be called
    // with this mutex held. It is not recursive: they must not call the public methods in turn.
    const std::lock_guard<std::mutex> lock (mutex);
    if (style == ProgressStyle::none || file >= fractions.size())
        return;
    fractions[file] = std::clamp (fraction, 0.0, 1.0);
    draw();
}

void ProgressDisplay::finished (size_t file)
{
    update (file, 1.0);
}

void ProgressDisplay::print (std::ostream& out, const std::string& text)
{
    const std::lock_guard<std::mutex> lock (mutex);
    clear();
    // Flushed before the bar returns, because the text may go to another stream than the bar and
    // could otherwise appear after it.
    out << text << std::flush;
    // A percentage of zero or more means a bar has been drawn before. Resetting it to -1 gets past
    // the check in draw() that skips an unchanged percentage.
    if (style == ProgressStyle::bar && lastPercent >= 0)
    {
        lastPercent = -1;   // drawn again at once
        draw();
    }
}

void ProgressDisplay::stop()
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Must come before the style changes, as clear() does nothing unless the style is still bar.
    clear();
    style = ProgressStyle::none;
}

double ProgressDisplay::overall() const
{
    // Every file weighs the same, whatever its length, and one not yet started counts as zero:
    // 1.0, 0.5 and -1 average to 0.5.
    double sum = 0;
    for (const auto fraction : fractions)
        sum += std::max (fraction, 0.0);
    return fractions.empty() ? 1.0 : sum / (double) fractions.size();
}

// Left to wait, from the pace so far: said once a second has passed and a hundredth is done.
std::string ProgressDisplay::timeLeft (double done) const
{
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    if (done < 0.01 || elapsed < 1.0)
        return {};
    // Assumes the rest goes at the pace so far: 10 seconds for a quarter of the work leaves 10 *
    // 0.75 / 0.25 = 30, shown as 0:30 left. The check above also keeps a zero from being the
    // divisor.
    const auto seconds = (long long) std::ceil (elapsed * (1.0 - done) / done);
    char text[48];
    if (seconds >= 3600)
        std::snprintf (text, sizeof (text), "%lld:%02lld:%02lld left", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf (text, sizeof (text), "%lld:%02lld left", seconds / 60, seconds % 60);
    return text;
}

void ProgressDisplay::draw()
{
    const auto done = overall();
    const auto batch = names.size() > 1;

    // What a batch is doing: each file in flight and how far it is. (No counter: the
    // result lines count files as they finish, which is another order.)
    std::string files;
    for (size_t i = 0; i < fractions.size(); ++i)
        if (fractions[i] >= 0 && fractions[i] < 1.0)
            files += "  " + names[i] + (batch ? " " + percentText (fractions[i]) : "");

    if (style == ProgressStyle::lines)
    {
        // A line is printed only when a new tenth is reached. The count starts at 0, so nothing
        // appears before 10%, and a jump from 5% to 35% prints one line, not three.
        const auto tenth = (int) std::floor (done * 10.0);
        if (tenth <= lastTenth)
            return;
        lastTenth = tenth;
        const auto left = timeLeft (done);
        std::fprintf (stderr, "progress %s%s%s%s\n", percentText (done).c_str(), batch ? " of all files" : "",
                      left.empty() ? "" : (", " + left).c_str(), files.c_str());
        std::fflush (stderr);
        return;
    }

    const auto percent = (int) std::floor (done * 100.0);
    // Updates within the same percent draw nothing, so frequent calls cost little; the file names
    // and time left are refreshed only along with the percentage.
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    const auto filled = (int) std::floor (done * barCells);
    std::string line = "[" + std::string ((size_t) filled, '#') + std::string ((size_t) (barCells - filled), '-') + "] ";
    char number[8];
    std::snprintf (number, sizeof (number), "%3d%%", percent);
    line += number;
    if (const auto left = timeLeft (done); ! left.empty())
        line += "  " + left;
    // The names come last so that they are the first to be cut on a narrow terminal, leaving the
    // bar and percentage.
    line += files;
    // A line longer than the terminal would wrap, and the carriage return would not take it away.
    line.resize (std::min (line.size(), (size_t) std::max (10, terminalColumns() - 1)));
    // The carriage return overwrites the previous bar in place, and the escape sequence erases
    // what remains of a longer one.
    std::fprintf (stderr, "\r%s\033[K", line.c_str());
    std::fflush (stderr);
    barShown = true;
}

void ProgressDisplay::clear()
{
    // Control characters are sent only if a bar is on the screen, so the plain-line style stays
    // free of them and repeated calls do nothing.
    if (style == ProgressStyle::bar && barShown)
    {
        std::fprintf (stderr, "\r\033[K");
        std::fflush (stderr);
        barShown = false;
    }
}
} // namespace vhost
