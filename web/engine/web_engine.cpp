// The C interface of web_engine.h over the chain in dsp/, the built-in programmes and the
// parameter table. Nothing here computes a sample, and every value it gives a parameter
// comes from params/: it only moves values, texts and buffers.
#include "web_engine.h"

#include "block_parameters.h"
#include "demo_signal.h"
#include "parameter_table.h"
#include "parameter_values.h"
#include "typed_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>

namespace
{
namespace parameters = vornelle::parameters;

// Keeps the chain, its parameter values and its audio buffers in one engine object that the caller
// fills and reads through raw pointers: create, write values and input, process, then read the
// output from the same channels. The parameter functions take a place in a single list, which
// floatAt and choiceAt resolve to a table entry; when neither finds one, the answer is NaN or an
// empty text. Engines share nothing with each other, but the text buffer, the display text and the
// JSON exist once for all callers.
constexpr int blockCapacity = 4096;
constexpr int parameterCount = vornelle::ids::count;

// Shortest text that reads back as the same float.
std::string number (float value)
{
    char text[32];
    // Nine significant digits bring back any finite float, so the last try is sure to fit. Trying
    // six first keeps the text short: 0.35f gives 0.35, where nine digits would give 0.349999994.
    for (int digits = 6; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof text, "%.*g", digits, static_cast<double> (value));
        if (std::strtof (text, nullptr) == value)
            break;
    }
    return text;
}

// The table's texts are plain ASCII without quotes or backslashes; escape anyway.
std::string quoted (const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

template <typename Texts>
std::string list (const Texts& texts, int count)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += (i > 0 ? "," : "") + quoted (texts[i]);
    return out + "]";
}

std::string controlsJson()
{
    std::string json = "{\"parameters\":[";
    bool first = true;
    for (const auto& p : parameters::floats)
    {
        json += std::string (first ? "" : ",") + "{\"id\":" + quoted (p.id) + ",\"name\":" + quoted (p.name)
              + ",\"kind\":\"float\",\"start\":" + number (p.start) + ",\"end\":" + number (p.end)
              + ",\"interval\":" + number (p.interval) + ",\"skew\":" + number (p.skew)
              + ",\"default\":" + number (p.defaultValue) + ",\"label\":" + quoted (p.label)
              + ",\"caption\":" + quoted (p.name) + "}";
        first = false;
    }
    // These entries start with a comma unconditionally, which relies on at least one float having
    // been written before them. The end is the last index, so five choices give 4.
    for (const auto& p : parameters::choices)
    {
        json += ",{\"id\":" + quoted (p.id) + ",\"name\":" + quoted (p.name)
              + ",\"kind\":\"choice\",\"start\":0,\"end\":" + std::to_string (p.count - 1)
              + ",\"interval\":1,\"skew\":1,\"default\":" + std::to_string (p.defaultIndex)
              + ",\"label\":\"\",\"caption\":" + quoted (p.name)
              + ",\"choices\":" + list (p.choices, p.count) + ",\"items\":" + list (p.items, p.count) + "}";
    }
    // Only the floats are knobs, so the choices are left out of this list.
    const char* knobOrder[parameters::floatCount];
    for (int i = 0; i < parameters::floatCount; ++i)
        knobOrder[i] = parameters::floats[i].id;
    json += "],\"knobOrder\":" + list (knobOrder, parameters::floatCount)
          + ",\"blockCapacity\":" + std::to_string (blockCapacity) + "}";
    return json;
}

// NaN equals nothing, not even itself, so callers have to test for it with isnan.
constexpr float notAValue = std::numeric_limits<float>::quiet_NaN();
constexpr int textCapacity = 256;
// One buffer for the whole program: a text has to be used before the next one is written over it.
char textFromJavaScript[textCapacity];

// The table lists the floats and then the choices, in the host's order.
const parameters::FloatParameter* floatAt (int place)
{
    return place >= 0 && place < parameters::floatCount ? &parameters::floats[place] : nullptr;
}

const parameters::ChoiceParameter* choiceAt (int place)
{
    // With ten floats, place 11 becomes choice 1, while a float's place turns negative and gives
    // null.
    const int choice = place - parameters::floatCount;
    return choice >= 0 && choice < parameters::choiceCount ? &parameters::choices[choice] : nullptr;
}

// The page's own format: whole hertz from 1 kHz, where the host shows a decimal. The
// page has always rounded a half up there (1000.5 Hz reads 1001), which printf would
// round to the even neighbour.
std::string displayText (const parameters::FloatParameter& p, float value)
{
    std::string text;
    if (std::strcmp (p.label, "Hz") == 0 && value >= 1000.0f)
    {
        // Room for the largest float, which has 39 digits before the point.
        char whole[48];
        // std::round moves halves away from zero first, so printf is given a whole number and has
        // no tie left to settle.
        std::snprintf (whole, sizeof whole, "%.0f", std::round (static_cast<double> (value)));
        text = whole;
    }
    else
    {
        text = parameters::valueText (p, value);
    }
    return p.label[0] == '\0' ? text : text + " " + p.label;
}

// The text JavaScript wrote, up to its NUL (or the buffer's end, should it lack one).
std::string textWritten()
{
    // The search stops at the capacity, so a text without a NUL is taken at full length and
    // nothing behind the buffer is read.
    const auto* end = static_cast<const char*> (std::memchr (textFromJavaScript, '\0', textCapacity));
    return std::string (textFromJavaScript, end != nullptr ? static_cast<size_t> (end - textFromJavaScript) : textCapacity);
}
} // namespace

// One allocation holds everything, so the pointers handed out for parameters and channels stay the
// same until the engine is destroyed, across resets too.
struct VfEngine
{
    vornelle::DspState state;
    // Floats first, then choices as their index. The caller writes here directly, so nothing in
    // this file checks these values before a block uses them.
    float parameters[parameterCount];
    float channels[2][blockCapacity];
};

// Owns the samples; pointers from vf_signal_channel end with it.
struct VfSignal
{
    vhost::ChannelSamples channels;
};

extern "C" {

int vf_engine_block_capacity (void)
{
    return blockCapacity;
}

VfEngine* vf_engine_create (double sampleRate)
{
    // The braces zero the parameter and channel arrays, and nothrow turns a failed allocation into
    // null instead of an exception.
    auto* engine = new (std::nothrow) VfEngine {};
    if (engine == nullptr)
        return nullptr;
    int i = 0;
    // This order has to stay that of floatAt and choiceAt, since the caller uses the same places
    // for the array and for the parameter functions.
    for (const auto& p : vornelle::parameters::floats)
        engine->parameters[i++] = p.defaultValue;
    for (const auto& p : vornelle::parameters::choices)
        engine->parameters[i++] = static_cast<float> (p.defaultIndex);
    vornelle::prepareDspState (engine->state, sampleRate);
    return engine;
}

void vf_engine_destroy (VfEngine* engine)
{
    delete engine;
}

// Prepares only the chain's state again; the parameter values and whatever is in the channel
// buffers stay as they are.
void vf_engine_reset (VfEngine* engine, double sampleRate)
{
    if (engine != nullptr)
        vornelle::prepareDspState (engine->state, sampleRate);
}

float* vf_engine_parameters (VfEngine* engine)
{
    return engine != nullptr ? engine->parameters : nullptr;
}

float* vf_engine_channel (VfEngine* engine, int channel)
{
    return engine != nullptr && (channel == 0 || channel == 1) ? engine->channels[channel] : nullptr;
}

void vf_engine_process (VfEngine* engine, int frames)
{
    // A refused call leaves the buffers untouched, so the caller would read its own input back as
    // output.
    if (engine == nullptr || frames < 1 || frames > blockCapacity)
        return;
    // The parameters are gathered afresh on each call, so a value written between two calls takes
    // effect from the start of the next block.
    vornelle::processStereoBlock (engine->state, vornelle::parameters::blockParametersFrom (engine->parameters),
                                  engine->channels[0], engine->channels[1], frames);
}

VfSignal* vf_programme_create (int kind, double sampleRate)
{
    // The range test is written as a negated "within" because comparisons with NaN are false: this
    // way a NaN rate is refused, where "below or above" would let it through.
    if ((kind != 0 && kind != 1) || ! (sampleRate >= 1000.0 && sampleRate <= 1.0e6))
        return nullptr;
    auto* signal = new (std::nothrow) VfSignal {};
    if (signal == nullptr)
        return nullptr;
    signal->channels = kind == 0 ? vhost::makeDemoSignal (sampleRate) : vhost::makeNoiseProgramme (sampleRate);
    return signal;
}

int vf_signal_frames (const VfSignal* signal)
{
    // The length is that of the first channel; a null signal or one without channels counts as 0
    // frames.
    return signal != nullptr && ! signal->channels.empty() ? static_cast<int> (signal->channels[0].size()) : 0;
}

const float* vf_signal_channel (const VfSignal* signal, int channel)
{
    if (signal == nullptr || channel < 0 || channel >= static_cast<int> (signal->channels.size()))
        return nullptr;
    return signal->channels[static_cast<size_t> (channel)].data();
}

void vf_signal_destroy (VfSignal* signal)
{
    delete signal;
}

float vf_filter_coefficient (float cutoffHz, float sampleRate)
{
    return vornelle::filterCoefficient (cutoffHz, sampleRate);
}

const char* vf_controls_json (void)
{
    // Built on the first call and kept, so the pointer stays valid and later calls cost nothing.
    static const std::string json = controlsJson();
    return json.c_str();
}

float vf_parameter_snapped (int parameter, float value)
{
    if (const auto* p = floatAt (parameter))
        return parameters::snapped (*p, value);
    // A choice travels as a float like the rest, so one function signature serves both kinds.
    if (const auto* p = choiceAt (parameter))
        return static_cast<float> (parameters::snappedIndex (*p, value));
    return notAValue;
}

float vf_parameter_position (int parameter, float value)
{
    if (const auto* p = floatAt (parameter))
        return parameters::normalized (*p, value);
    if (const auto* p = choiceAt (parameter))
        return parameters::normalized (*p, value);
    return notAValue;
}

float vf_parameter_value_at (int parameter, float position)
{
    if (const auto* p = floatAt (parameter))
        return parameters::denormalized (*p, position);
    if (const auto* p = choiceAt (parameter))
        return static_cast<float> (parameters::denormalizedIndex (*p, position));
    return notAValue;
}

const char* vf_parameter_display_text (int parameter, float value)
{
    // Static so that the pointer outlives the call; the next call for any parameter overwrites it,
    // so the caller must copy the text before asking again. A choice's value is snapped to an
    // index before its name is looked up: 3.7 shows the name of index 4.
    static std::string text;
    if (const auto* p = floatAt (parameter))
        text = displayText (*p, value);
    else if (const auto* p = choiceAt (parameter))
        text = parameters::valueText (*p, parameters::snappedIndex (*p, value));
    else
        text.clear();
    return text.c_str();
}

char* vf_text_buffer (void)
{
    return textFromJavaScript;
}

int vf_text_capacity (void)
{
    return textCapacity;
}

// The text has to be in vf_text_buffer() before this call. It is copied out first and the buffer
// is left as it was, so the same text can be tried on another parameter.
float vf_parameter_from_text (int parameter)
{
    const auto text = textWritten();
    if (const auto* p = floatAt (parameter))
    {
        // Held to the range as written, before the number becomes a float.
        const auto number = parameters::parseNumber (text);
        // Floats near 22000 lie about 0.002 apart, so 22000.0005 would turn into 22000 and pass if
        // it were converted first.
        if (! number || *number < p->start || *number > p->end)
            return notAValue;
        // Snapping comes after the range test, so 120.04 Hz is accepted and becomes 120.
        return parameters::snapped (*p, static_cast<float> (*number));
    }
    if (const auto* p = choiceAt (parameter))
    {
        const auto index = parameters::indexFromText (*p, text);
        return index ? static_cast<float> (*index) : notAValue;
    }
    return notAValue;
}

} // extern "C"
