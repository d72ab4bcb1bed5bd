// The signal chain behind a C interface that JavaScript can call on WebAssembly memory:
// the page's AudioWorklet and its offline renderer use it compiled to WebAssembly, and
// the comparison tool uses the very same file compiled natively.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VfEngine VfEngine;
typedef struct VfSignal VfSignal;

// Frames one vf_engine_process call takes at most. Web Audio renders 128 at a time.
int vf_engine_block_capacity(void);

// A chain at the given rate, at rest, every parameter at its default. Null when out of memory.
VfEngine* vf_engine_create(double sampleRate);
void vf_engine_destroy(VfEngine* engine);

// Back to rest at a (possibly new) rate: oscillator phase and filter memories cleared.
void vf_engine_reset(VfEngine* engine, double sampleRate);

// The twelve parameter values in the host's order (hp_res … resonator), each in its own
// units, choices as their index. Written by the caller, read at the start of each block.
float* vf_engine_parameters(VfEngine* engine);

// Channel 0 (left) or 1 (right): vf_engine_block_capacity() floats that the caller fills
// with input and reads the output from. Null for any other channel.
float* vf_engine_channel(VfEngine* engine, int channel);

// Processes the first `frames` frames of both channels in place as one block. Frames
// outside 1..capacity process nothing.
void vf_engine_process(VfEngine* engine, int frames);

// A built-in programme: 0 the music demo, 1 the noise programme. Null for another kind,
// a rate outside 1000..1e6 Hz or when out of memory.
VfSignal* vf_programme_create(int kind, double sampleRate);
int vf_signal_frames(const VfSignal* signal);
const float* vf_signal_channel(const VfSignal* signal, int channel);
void vf_signal_destroy(VfSignal* signal);

// The filters' frequency coefficient, 2·sin(π·fc/fs) held to its limits: where two C
// libraries' sinf disagree in the last bit, so do the chains that use them.
float vf_filter_coefficient(float cutoffHz, float sampleRate);

// The controls as JSON: every parameter's ID, name, range, step, skew, default and unit,
// the choice lists, and the captions and items the plug-in's window shows, in its order.
const char* vf_controls_json(void);

// The parameters' arithmetic, as the plug-in's own parameters do it, so that the page
// keeps the very values the plug-in would. `parameter` is a place in the host's order
// (0..11, as in vf_engine_parameters); a choice's value is its index. Any other place
// gives NaN, or an empty text.

// The value the plug-in keeps for `value`: on the step grid and within the range.
float vf_parameter_snapped(int parameter, float value);

// A knob's 0..1 position for a value (snapped first), with the parameter's skew: the
// host's normalized value.
float vf_parameter_position(int parameter, float value);

// The value at a 0..1 position (held to 0..1), snapped: what the plug-in keeps when a
// host sets that position.
float vf_parameter_value_at(int parameter, float position);

// What the page shows for a value (snapped): the host's text, with as many decimals as
// the step has, except that cutoffs from 1 kHz show whole hertz (halves rounded up);
// then a space and the unit, if there is one. A choice shows its name. The text stays
// valid until the next call.
const char* vf_parameter_display_text(int parameter, float value);

// vf_text_capacity() bytes that the engine owns, for text from JavaScript: UTF-8 ending
// in a NUL. Nothing else writes there.
char* vf_text_buffer(void);
int vf_text_capacity(void);

// The value that the text in vf_text_buffer() sets, written as a factory sound writes
// it: for a choice its name in any case, or its index; for the others a number within
// the range, which is then snapped. NaN when the parameter cannot take the text.
float vf_parameter_from_text(int parameter);

#ifdef __cplusplus
}
#endif
