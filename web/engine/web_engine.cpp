// The C interface of web_engine.h over the chain in dsp/, the built-in programmes and the
// parameter table. Nothing here computes a sample: it only moves values and buffers.
#include "web_engine.h"

#include "block_parameters.h"
#include "demo_signal.h"
#include "parameter_table.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>

namespace
{
constexpr int blockCapacity = 4096;
constexpr int parameterCount = vornelle::ids::count;

// Shortest text that reads back as the same float.
std::string number (float value)
{
    char text[32];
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
    namespace parameters = vornelle::parameters;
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
    for (const auto& p : parameters::choices)
    {
        json += ",{\"id\":" + quoted (p.id) + ",\"name\":" + quoted (p.name)
              + ",\"kind\":\"choice\",\"start\":0,\"end\":" + std::to_string (p.count - 1)
              + ",\"interval\":1,\"skew\":1,\"default\":" + std::to_string (p.defaultIndex)
              + ",\"label\":\"\",\"caption\":" + quoted (p.name)
              + ",\"choices\":" + list (p.choices, p.count) + ",\"items\":" + list (p.items, p.count) + "}";
    }
    const char* knobOrder[parameters::floatCount];
    for (int i = 0; i < parameters::floatCount; ++i)
        knobOrder[i] = parameters::floats[i].id;
    json += "],\"knobOrder\":" + list (knobOrder, parameters::floatCount)
          + ",\"blockCapacity\":" + std::to_string (blockCapacity) + "}";
    return json;
}

} // namespace

struct VfEngine
{
    vornelle::DspState state;
    float parameters[parameterCount];
    float channels[2][blockCapacity];
};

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
    auto* engine = new (std::nothrow) VfEngine {};
    if (engine == nullptr)
        return nullptr;
    int i = 0;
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
    if (engine == nullptr || frames < 1 || frames > blockCapacity)
        return;
    vornelle::processStereoBlock (engine->state, vornelle::parameters::blockParametersFrom (engine->parameters),
                                  engine->channels[0], engine->channels[1], frames);
}

VfSignal* vf_programme_create (int kind, double sampleRate)
{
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
    static const std::string json = controlsJson();
    return json.c_str();
}

} // extern "C"
