// The AudioWorklet that plays through the chain: every 128-frame block Web Audio renders
// goes through the engine with the parameter values of that block. Parameters are k-rate
// AudioParams, so a change set for a moment applies from the next block on, as in a host.
import { controls } from './controls.js';
import { Engine, instantiateEngine } from './engine.js';

const ids = controls.parameters.map(p => p.id);

class VornelleFiltersProcessor extends AudioWorkletProcessor {
  static get parameterDescriptors() {
    return [
      ...controls.parameters.map(p => ({
        name: p.id, defaultValue: p.default, minValue: p.start, maxValue: p.end, automationRate: 'k-rate',
      })),
      // The A/B switch: 1 plays the processed signal, 0 the dry one. The chain runs on
      // either way, so switching back lands in its steady state, not in a fresh start.
      { name: 'processed', defaultValue: 1, minValue: 0, maxValue: 1, automationRate: 'k-rate' },
      // A new value puts the chain at rest before the block it is set for: PLAY sets it
      // for the very block its source starts in.
      { name: 'restart', defaultValue: 0, minValue: 0, maxValue: 1 << 24, automationRate: 'k-rate' },
    ];
  }

  constructor(options) {
    super(options);
    this.engine = new Engine(instantiateEngine(options.processorOptions.wasm), sampleRate);
    this.values = new Float32Array(ids.length);
    this.dry = [new Float32Array(128), new Float32Array(128)];
    this.restart = 0;
  }

  process(inputs, outputs, parameters) {
    const [outLeft, outRight] = outputs[0];
    const frames = outLeft.length;
    if (frames !== this.dry[0].length)   // only if Web Audio ever renders other block sizes
      this.dry = [new Float32Array(frames), new Float32Array(frames)];
    if (parameters.restart[0] !== this.restart) {
      this.restart = parameters.restart[0];
      this.engine.reset(sampleRate);
    }
    // No input connected is silence; a mono input feeds both channels.
    const input = inputs[0];
    const inLeft = input.length > 0 ? input[0] : null;
    const inRight = input.length > 1 ? input[1] : inLeft;
    if (inLeft) {
      this.dry[0].set(inLeft);
      this.dry[1].set(inRight);
    } else {
      this.dry[0].fill(0);
      this.dry[1].fill(0);
    }

    for (let i = 0; i < ids.length; ++i)
      this.values[i] = parameters[ids[i]][0];
    this.engine.setParameters(this.values);
    this.engine.process(this.dry[0], this.dry[1], outLeft, outRight, frames);

    if (parameters.processed[0] < 0.5) {
      outLeft.set(this.dry[0].subarray(0, frames));
      outRight.set(this.dry[1].subarray(0, frames));
    }
    return true;
  }
}

registerProcessor('vornelle-filters', VornelleFiltersProcessor);
