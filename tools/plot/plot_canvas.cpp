// Draws figures and panels of curves into a JUCE image and saves them as PNG.
#include "plot_canvas.h"

#include <cmath>
#include <stdexcept>

namespace vplot
{
namespace
{
const juce::Colour ink { 0xff1a1a1a };
const juce::Colour grey { 0xff6b6b6b };
const juce::Colour grid { 0xffe3e3e3 };
const juce::Colour markerColour { 0xffb0b0b0 };

// The panel's frame is inset by these from its cell, for the title, numbers and labels.
constexpr int panelTitleHeight = 26;
// These must leave room for the fixed offsets in drawPanel. On the left, the turned label takes
// pixels 1 to 19 of the cell and the tick numbers 22 to 68, with the frame at 74. Below the frame,
// the numbers end at 20 and the label at 40 of the 46 pixels.
constexpr int leftMargin = 74;
constexpr int bottomMargin = 46;
constexpr int rightMargin = 14;

juce::Font font (float height, bool bold = false)
{
    return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
}

// Whole numbers, within a tiny tolerance for ticks that carry rounding error, print without
// decimals. Others get two decimals at most. Zeros are trimmed before the point, so 2.5 goes from
// "2.50" to "2.5".
juce::String plainNumber (double value)
{
    if (std::abs (value - std::round (value)) < 1e-9)
        return juce::String ((long long) std::llround (value));
    return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String tickLabel (const Axis& axis, double value)
{
    return axis.tickText ? axis.tickText (value) : plainNumber (value);
}

// Far-off points are pulled in so a curve that leaves the frame stays a straight line to
// the edge (the clip region hides the rest) instead of overflowing the path maths.
float limitedPosition (const Axis& axis, double value, float start, float end)
{
    // The allowed range is the frame plus one frame length on either side: 100 to 200 allows 0 to
    // 300. min and max are needed because the y axis passes its bottom edge, the larger pixel
    // value, as start.
    const auto span = std::abs (end - start);
    const auto low = std::min (start, end) - span;
    const auto high = std::max (start, end) + span;
    return juce::jlimit (low, high, axisPosition (axis, value, start, end));
}

// Turns a series into pixels, split into separate sub-paths wherever a point cannot be plotted.
// Values 1, 2, NaN, 4, 5 give two pieces with a gap between them.
juce::Path curvePath (const Series& series, const Axis& xAxis, const Axis& yAxis, juce::Rectangle<float> frame)
{
    juce::Path path;
    bool drawing = false;
    // Stopping at the shorter list keeps the indexing in bounds if x and y differ in length.
    const auto count = std::min (series.x.size(), series.y.size());
    for (size_t i = 0; i < count; ++i)
    {
        const auto xv = series.x[i], yv = series.y[i];
        // Zero and negative values have no logarithm, so on a log axis they are gaps just like NaN
        // and infinity.
        if (! std::isfinite (xv) || ! std::isfinite (yv) || (xAxis.logarithmic && xv <= 0) || (yAxis.logarithmic && yv <= 0))
        {
            // Makes the next good point start a new sub-path; otherwise a line would bridge the
            // gap.
            drawing = false;
            continue;
        }
        const auto px = limitedPosition (xAxis, xv, frame.getX(), frame.getRight());
        // Pixel y grows downwards, so the frame's bottom is the start of the axis and larger
        // values end up higher.
        const auto py = limitedPosition (yAxis, yv, frame.getBottom(), frame.getY());
        if (drawing)
            path.lineTo (px, py);
        else
            path.startNewSubPath (px, py);
        drawing = true;
    }
    return path;
}

// Used for the curves and for the legend's samples, so both share colour, thickness and dashes.
void strokeSeries (juce::Graphics& g, const juce::Path& path, const Series& series)
{
    g.setColour (series.colour);
    const juce::PathStrokeType stroke (series.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (! series.dashed)
    {
        g.strokePath (path, stroke);
        return;
    }
    // Dash and gap lengths grow with the line: thickness 2 gives 10 on and 6 off. The rounded ends
    // reach half a thickness into the gap from both sides, which leaves 4 visible.
    const float pattern[] = { 3.0f * series.thickness + 4.0f, 2.0f * series.thickness + 2.0f };
    juce::Path dashes;
    stroke.createDashedStroke (dashes, path, pattern, 2);
    // createDashedStroke yields the outlines of the dashes, so they are filled, not stroked again.
    g.fillPath (dashes);
}

// Holds pointers into the series vector it was built from, so that vector must outlive it and stay
// unchanged. Text is measured at 13 points, and drawRow and draw must set the same size or names
// will not fit their space.
struct Legend
{
    std::vector<const Series*> entries;
    float textWidth = 0;
    static constexpr float rowHeight = 18.0f, swatch = 30.0f, pad = 8.0f;

    explicit Legend (const std::vector<Series>& series)
    {
        for (const auto& s : series)
            if (s.name.isNotEmpty())
            {
                entries.push_back (&s);
                textWidth = std::max (textWidth, juce::GlyphArrangement::getStringWidth (font (13.0f), s.name));
            }
    }

    float width() const { return pad + swatch + 6.0f + textWidth + pad; }
    // Three entries give 8 + 54 + 8 - 4 = 66. drawEntry places its text 2 pixels above the row, so
    // taking 4 off leaves equal space of 6 above the first text box and below the last.
    float height() const { return pad + rowHeight * (float) entries.size() + pad - 4.0f; }

    // Relies on the caller for the font. The sample line sits at y + 7, the middle of the text box
    // that starts at y - 2.
    static void drawEntry (juce::Graphics& g, const Series& s, float x, float y, float nameWidth)
    {
        const auto midY = y + rowHeight * 0.5f - 2.0f;
        juce::Path sample;
        sample.startNewSubPath (x, midY);
        sample.lineTo (x + swatch, midY);
        strokeSeries (g, sample, s);
        g.setColour (ink);
        g.drawText (s.name, juce::Rectangle<float> (x + swatch + 6.0f, y - 2.0f, nameWidth + 2.0f, rowHeight),
                    juce::Justification::centredLeft, false);
    }

    // Entries side by side, the last one ending at `right`.
    void drawRow (juce::Graphics& g, float right, float top) const
    {
        g.setFont (font (13.0f));
        auto x = right;
        // Walks backwards from the right edge, so the entries still read in series order from left
        // to right. With right = 800 and names 40 and 50 wide, the last entry starts at 800 - 86 =
        // 714 and the one before it at 714 - 24 - 76 = 614.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        {
            const auto nameWidth = juce::GlyphArrangement::getStringWidth (font (13.0f), (*it)->name);
            x -= swatch + 6.0f + nameWidth;
            drawEntry (g, **it, x, top, nameWidth);
            x -= 24.0f;
        }
    }

    void draw (juce::Graphics& g, juce::Point<float> topLeft) const
    {
        const juce::Rectangle<float> box (topLeft.x, topLeft.y, width(), height());
        // Slightly see-through, so curves under the box are faded but not fully hidden.
        g.setColour (juce::Colours::white.withAlpha (0.92f));
        g.fillRect (box);
        g.setColour (markerColour);
        g.drawRect (box, 1.0f);

        g.setFont (font (13.0f));
        auto y = box.getY() + pad;
        for (const auto* s : entries)
        {
            drawEntry (g, *s, box.getX() + pad, y, textWidth);
            y += rowHeight;
        }
    }
};

void drawLegend (juce::Graphics& g, const Panel& panel, juce::Rectangle<float> frame)
{
    const Legend legend (panel.series);
    if (legend.entries.empty() || panel.legend == LegendPlace::none)
        return;
    if (panel.legend == LegendPlace::titleRow)
    {
        // The title line starts panelTitleHeight above the frame, so this row lies outside the
        // frame and must be drawn without the curves' clip region.
        legend.drawRow (g, frame.getRight(), frame.getY() - (float) panelTitleHeight + 3.0f);
        return;
    }

    const bool left = panel.legend == LegendPlace::topLeft || panel.legend == LegendPlace::bottomLeft;
    const bool top = panel.legend == LegendPlace::topLeft || panel.legend == LegendPlace::topRight;
    legend.draw (g, { left ? frame.getX() + 8.0f : frame.getRight() - 8.0f - legend.width(),
                      top ? frame.getY() + 8.0f : frame.getBottom() - 8.0f - legend.height() });
}
} // namespace

// Does not clamp: a value outside min to max lands outside start to end, which limitedPosition
// relies on. min and max must differ, and on a log axis both need to be positive as well. On a log
// axis from 20 to 20000, 632.46 is halfway, so it maps to 150 between 100 and 200.
float axisPosition (const Axis& axis, double value, float start, float end)
{
    double proportion = 0;
    if (axis.logarithmic)
        proportion = std::log (value / axis.min) / std::log (axis.max / axis.min);
    else
        proportion = (value - axis.min) / (axis.max - axis.min);
    return start + (float) proportion * (end - start);
}

// graphics draws into canvas, so canvas has to be built first; that follows from the order in
// which the class declares them.
Figure::Figure (int width, int height, const juce::String& title, const juce::String& subtitle)
    : canvas (juce::Image::RGB, width, height, true),
      graphics (std::make_unique<juce::Graphics> (canvas))
{
    auto& g = *graphics;
    g.fillAll (juce::Colours::white);

    g.setColour (ink);
    g.setFont (font (26.0f, true));
    g.drawText (title, juce::Rectangle<int> (24, 14, width - 48, 34), juce::Justification::centredLeft, true);
    // The title box ends at 48 and the subtitle box at 72; headerHeight adds a few pixels to
    // whichever comes last, and contentArea() starts from it.
    headerHeight = 52;
    if (subtitle.isNotEmpty())
    {
        g.setColour (grey);
        g.setFont (font (15.0f));
        g.drawText (subtitle, juce::Rectangle<int> (24, 50, width - 48, 22), juce::Justification::centredLeft, true);
        headerHeight = 78;
    }
}

juce::Rectangle<int> Figure::contentArea() const
{
    // A 1200 x 800 page with a subtitle leaves 1164 x 706 at (18, 86).
    return canvas.getBounds().withTrimmedTop (headerHeight).reduced (18, 8);
}

// Paints from back to front: grid, labels, markers, curves, frame, then legend, so each step may
// cover the earlier ones. A cell of 600 x 400 leaves a frame of 512 x 328; a cell no larger than
// the margins has no room for one.
void Figure::drawPanel (juce::Rectangle<int> area, const Panel& panel)
{
    auto& g = *graphics;
    const auto frame = area.toFloat()
                           .withTrimmedTop ((float) panelTitleHeight)
                           .withTrimmedLeft ((float) leftMargin)
                           .withTrimmedBottom ((float) bottomMargin)
                           .withTrimmedRight ((float) rightMargin);

    g.setColour (ink);
    g.setFont (font (16.0f, true));
    // Takes its left edge and width from the frame but its top from the cell, so the title lines
    // up with the plot, not with the axis label.
    g.drawText (panel.title, frame.withY ((float) area.getY()).withHeight ((float) panelTitleHeight - 4.0f),
                juce::Justification::centredLeft, true);

    // Grid and tick numbers.
    g.setFont (font (13.0f));
    // Grid lines and numbers are not clipped, so ticks have to lie within the axis range or they
    // are drawn outside the frame.
    for (const auto tick : panel.x.ticks)
    {
        const auto px = axisPosition (panel.x, tick, frame.getX(), frame.getRight());
        g.setColour (grid);
        g.drawVerticalLine (juce::roundToInt (px), frame.getY(), frame.getBottom());
        g.setColour (ink);
        g.drawText (tickLabel (panel.x, tick), juce::Rectangle<float> (px - 30.0f, frame.getBottom() + 4.0f, 60.0f, 16.0f),
                    juce::Justification::centredTop, false);
    }
    for (const auto tick : panel.y.ticks)
    {
        const auto py = axisPosition (panel.y, tick, frame.getBottom(), frame.getY());
        g.setColour (grid);
        g.drawHorizontalLine (juce::roundToInt (py), frame.getX(), frame.getRight());
        g.setColour (ink);
        g.drawText (tickLabel (panel.y, tick), juce::Rectangle<float> (frame.getX() - 52.0f, py - 8.0f, 46.0f, 16.0f),
                    juce::Justification::centredRight, false);
    }

    // Axis labels: x under the numbers, y turned along the left edge.
    g.setFont (font (14.0f));
    g.drawText (panel.x.label, juce::Rectangle<float> (frame.getX(), frame.getBottom() + 22.0f, frame.getWidth(), 18.0f),
                juce::Justification::centred, true);
    {
        // Restores the transform at the end of the block; without it everything drawn afterwards
        // would be turned as well.
        juce::Graphics::ScopedSaveState saved (g);
        const auto centreX = (float) area.getX() + 10.0f;
        const auto centreY = frame.getCentreY();
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centreX, centreY));
        // The rectangle is given as it lies before the turn: as wide as the frame is high and
        // centred on the pivot, so the turned text stays centred beside the frame.
        g.drawText (panel.y.label, juce::Rectangle<float> (centreX - frame.getHeight() * 0.5f, centreY - 9.0f, frame.getHeight(), 18.0f),
                    juce::Justification::centred, true);
    }

    // Curves, clipped to the frame.
    {
        // The clip must end with this block, because the frame's outline and a title-row legend
        // reach beyond it.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (frame.toNearestInt());
        // Markers come before the series so that curves run over them.
        for (const auto marker : panel.markersX)
        {
            const auto px = axisPosition (panel.x, marker, frame.getX(), frame.getRight());
            g.setColour (markerColour);
            g.drawLine (px, frame.getY(), px, frame.getBottom(), 1.0f);
        }
        for (const auto& series : panel.series)
            strokeSeries (g, curvePath (series, panel.x, panel.y, frame), series);
    }

    g.setColour (ink);
    g.drawRect (frame, 1.2f);
    drawLegend (g, panel, frame);
}

void Figure::drawKey (juce::Rectangle<int> area, const juce::String& heading, const std::vector<Series>& series)
{
    auto& g = *graphics;
    g.setColour (ink);
    g.setFont (font (16.0f, true));
    g.drawText (heading, area.withHeight (panelTitleHeight - 4), juce::Justification::centredLeft, true);
    // The heading takes the first panelTitleHeight pixels and the box goes below it. Its size
    // comes from the entries, not from area.
    Legend (series).draw (g, area.toFloat().getTopLeft().translated (0.0f, (float) panelTitleHeight));
}

void Figure::drawNote (juce::Rectangle<int> area, const juce::StringArray& lines)
{
    auto& g = *graphics;
    g.setColour (grey);
    g.setFont (font (14.0f));
    // Only the area's top, left and width matter: rows continue every 20 pixels, so the caller
    // must leave enough height for the lines.
    auto row = area.withHeight (20);
    for (const auto& line : lines)
    {
        g.drawText (line, row, juce::Justification::centredLeft, true);
        row.translate (0, 20);
    }
}

std::vector<juce::Rectangle<int>> gridCells (juce::Rectangle<int> area, int rows, int columns, int gap)
{
    std::vector<juce::Rectangle<int>> cells;
    // rows and columns must be at least 1. Integer division drops the remainder: 1000 pixels in 3
    // columns with a gap of 10 give cells of 326, so 2 pixels on the right stay unused.
    const auto cellWidth = (area.getWidth() - gap * (columns - 1)) / columns;
    const auto cellHeight = (area.getHeight() - gap * (rows - 1)) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells.emplace_back (area.getX() + c * (cellWidth + gap), area.getY() + r * (cellHeight + gap), cellWidth, cellHeight);
    return cells;
}

void writePng (const juce::Image& image, const juce::File& target)
{
    // Throws on each call, so the code after a failed check does not run.
    const auto fail = [&target] (const juce::String& why)
    { throw std::runtime_error ("cannot write " + target.getFullPathName().toStdString() + ": " + why.toStdString()); };

    if (target.isDirectory())
        fail ("it is a folder");

    // Until the final replace, target is untouched. The temporary file is deleted when this object
    // goes out of scope, also when fail() throws.
    juce::TemporaryFile temporary (target);
    {
        // The block closes the stream before the file is moved; Windows would refuse to move a
        // file that is still open.
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk())
            fail (stream.getStatus().getErrorMessage());
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, stream))
            fail ("PNG encoding failed");
        // Writes are buffered, so a full disk may show only here. Checking the status after the
        // flush keeps a truncated picture from replacing a good one.
        stream.flush();
        if (stream.getStatus().failed())
            fail (stream.getStatus().getErrorMessage());
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("the finished file could not replace it");
}

juce::String frequencyText (double hz)
{
    // The switch is at exactly 1000: 500 stays "500", 1000 becomes "1k" and 2500 becomes "2.5k".
    if (hz >= 1000.0)
        return plainNumber (hz / 1000.0) + "k";
    return plainNumber (hz);
}
} // namespace vplot
