// A white figure with a title and framed panels of curves (linear or log axes, ticks,
// labels, legend), drawn with juce::Graphics into an image and written as PNG.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vplot
{
struct Axis
{
    juce::String label;
    double min = 0, max = 1;
    bool logarithmic = false;
    std::vector<double> ticks;                          // where grid lines and numbers go
    std::function<juce::String (double)> tickText;      // plain number when empty
};

struct Series
{
    juce::String name;                                  // legend entry; none when empty
    std::vector<double> x, y;                           // same length
    juce::Colour colour = juce::Colours::black;
    float thickness = 2.0f;
    bool dashed = false;
};

// Inside the frame at a corner, or in one row at the right of the panel's title line.
enum class LegendPlace { none, topLeft, topRight, bottomLeft, bottomRight, titleRow };

struct Panel
{
    juce::String title;
    Axis x, y;
    std::vector<Series> series;
    LegendPlace legend = LegendPlace::topLeft;
    std::vector<double> markersX;                       // thin vertical reference lines
};

class Figure
{
public:
    // Paints the white page, the title and a smaller line under it.
    Figure (int width, int height, const juce::String& title, const juce::String& subtitle);

    // The page below the title, with a margin.
    juce::Rectangle<int> contentArea() const;

    void drawPanel (juce::Rectangle<int> area, const Panel&);
    // A framed legend for series shared by several panels, at the top left of area.
    void drawKey (juce::Rectangle<int> area, const juce::String& heading, const std::vector<Series>&);
    // A left-aligned block of lines in the small grey type of the subtitle.
    void drawNote (juce::Rectangle<int> area, const juce::StringArray& lines);

    const juce::Image& image() const noexcept { return canvas; }

private:
    juce::Image canvas;
    std::unique_ptr<juce::Graphics> graphics;
    int headerHeight = 0;
};

// rows x columns equal cells with a gap between them, row by row.
std::vector<juce::Rectangle<int>> gridCells (juce::Rectangle<int> area, int rows, int columns, int gap);

// Maps a value to a pixel position on [start, end] along the axis (log axes need > 0).
float axisPosition (const Axis&, double value, float start, float end);

// Writes through a temporary file beside the target; throws std::runtime_error.
void writePng (const juce::Image&, const juce::File& target);

// A short label for a frequency tick: "20", "500", "1k", "2.5k", "20k".
juce::String frequencyText (double hz);
} // namespace vplot
