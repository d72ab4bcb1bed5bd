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

#ifdef __cplusplus
}
#endif
