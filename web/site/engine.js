// The WebAssembly engine (vornelle.wasm) from JavaScript: instantiation, and a chain that
// processes stereo blocks, and the parameters' arithmetic. Used alike by the page, its
// AudioWorklet, its offline renderer and the build; it only moves samples, values and
// texts in and out; the chain and the arithmetic are the compiled C++.

// Synchronous, so that an AudioWorklet can call it from its constructor.
export function instantiateEngine(bytesOrModule) {
  const module = bytesOrModule instanceof WebAssembly.Module ? bytesOrModule : new WebAssembly.Module(bytesOrModule);
  const provided = {
    // Growing memory is announced to JavaScript; every view is re-made from the buffer anyway.
    emscripten_notify_memory_growth: () => {},
    // Reached only when the C++ side gives up (out of memory): fail the call, not the page.
    proc_exit: code => { throw new Error(`the engine stopped (status ${code})`); },
  };
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== 'function' || !(name in provided))
      throw new Error(`the engine asks for an unexpected import ${from}.${name}`);
    (imports[from] ??= {})[name] = provided[name];
  }
  const { exports } = new WebAssembly.Instance(module, imports);
  exports._initialize?.();
  return exports;
}

// A NUL-terminated ASCII string in the engine's memory.
export function readCString(exports, pointer) {
  const bytes = new Uint8Array(exports.memory.buffer);
  let text = '';
  for (let i = pointer; bytes[i] !== 0; ++i)
    text += String.fromCharCode(bytes[i]);
  return text;
}

export const parameterCount = 12;

// The plug-in's own arithmetic for its parameters, done by the engine: snapping, the
// knob's skewed 0..1 position and the text shown. `index` is a parameter's place in the
// host's order (controls.parameters); a choice's value is its index.
export class ParameterArithmetic {
  constructor(exports) {
    this.exports = exports;
    this.encoder = new TextEncoder();
  }

  // The value the plug-in keeps for `value`.
  snapped(index, value) { return this.exports.vf_parameter_snapped(index, value); }

  position(index, value) { return this.exports.vf_parameter_position(index, value); }

  // The value at a 0..1 position, snapped as the plug-in snaps it.
  valueAt(index, position) { return this.exports.vf_parameter_value_at(index, position); }

  displayText(index, value) {
    return readCString(this.exports, this.exports.vf_parameter_display_text(index, value));
  }

  // A value as a factory sound writes it (a number, or a choice's name in any case),
  // snapped; null when the parameter cannot take it.
  fromWritten(index, written) {
    const text = this.encoder.encode(String(written));
    if (text.length >= this.exports.vf_text_capacity() || text.includes(0))
      return null;   // longer than any name, or a name with a NUL in it: none of the choices
    const buffer = new Uint8Array(this.exports.memory.buffer, this.exports.vf_text_buffer(), text.length + 1);
    buffer.set(text);
    buffer[text.length] = 0;
    const value = this.exports.vf_parameter_from_text(index);
    return Number.isNaN(value) ? null : value;
  }
}

// One stereo chain at one rate, at rest, with every parameter at its default.
export class Engine {
  constructor(exports, sampleRate) {
    this.exports = exports;
    this.capacity = exports.vf_engine_block_capacity();
    this.pointer = exports.vf_engine_create(sampleRate);
    if (this.pointer === 0)
      throw new Error('the engine is out of memory');
    this.parametersAt = exports.vf_engine_parameters(this.pointer);
    this.channelsAt = [exports.vf_engine_channel(this.pointer, 0), exports.vf_engine_channel(this.pointer, 1)];
  }

  // Views are made afresh: growing the memory detaches the old ones.
  view(pointer, length) {
    return new Float32Array(this.exports.memory.buffer, pointer, length);
  }

  // Twelve values in the host's order; taken at the start of the next block.
  setParameters(values) {
    this.view(this.parametersAt, parameterCount).set(values);
  }

  reset(sampleRate) {
    this.exports.vf_engine_reset(this.pointer, sampleRate);
  }

  // One block of `frames` frames: the inputs are read (null is silence), the result is
  // written to the outputs, which may be the inputs themselves.
  process(inLeft, inRight, outLeft, outRight, frames) {
    if (frames < 1 || frames > this.capacity)
      throw new Error(`a block of ${frames} frames is outside 1..${this.capacity}`);
    const left = this.view(this.channelsAt[0], frames);
    const right = this.view(this.channelsAt[1], frames);
    if (inLeft) left.set(inLeft.subarray(0, frames)); else left.fill(0);
    if (inRight) right.set(inRight.subarray(0, frames)); else right.fill(0);
    this.exports.vf_engine_process(this.pointer, frames);
    outLeft.set(left);
    outRight.set(right);
  }

  destroy() {
    this.exports.vf_engine_destroy(this.pointer);
    this.pointer = 0;
  }
}

// The built-in programmes, made by the engine: 'music' (the demo) or 'noise'.
export function makeProgramme(exports, kind, sampleRate) {
  const signal = exports.vf_programme_create(kind === 'noise' ? 1 : 0, sampleRate);
  if (signal === 0)
    throw new Error(`no ${kind} programme at ${sampleRate} Hz`);
  try {
    const frames = exports.vf_signal_frames(signal);
    return [0, 1].map(channel =>
      new Float32Array(exports.memory.buffer, exports.vf_signal_channel(signal, channel), frames).slice());
  } finally {
    exports.vf_signal_destroy(signal);
  }
}

// Renders whole channels in blocks of 128 frames, as Web Audio plays them; calls
// progress(done, total) now and then. Returns the two processed channels.
export function renderChannels(engine, left, right, values, progress) {
  const frames = left.length;
  const out = [new Float32Array(frames), new Float32Array(frames)];
  engine.setParameters(values);
  const reportEvery = 128 * 512;
  for (let start = 0; start < frames; start += 128) {
    const n = Math.min(128, frames - start);
    engine.process(left.subarray(start, start + n), right.subarray(start, start + n),
                   out[0].subarray(start, start + n), out[1].subarray(start, start + n), n);
    if (progress && (start % reportEvery) === 0)
      progress(start, frames);
  }
  progress?.(frames, frames);
  return out;
}
