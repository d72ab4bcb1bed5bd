// Playing through the chain: one AudioContext at the source's own rate, the worklet in
// it, and an analyser after it for the picture. Also renders offline through the very
// same worklet, which is what the tests compare with the native chain.
export const processorName = 'vornelle-filters';

function stereoBuffer(left, right, sampleRate) {
  const buffer = new AudioBuffer({ numberOfChannels: 2, length: left.length, sampleRate });
  buffer.copyToChannel(left, 0);
  buffer.copyToChannel(right, 1);
  return buffer;
}

async function addChain(context, wasm, values) {
  await context.audioWorklet.addModule('worklet.js');
  return new AudioWorkletNode(context, processorName, {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    channelCount: 2,
    channelCountMode: 'explicit',
    channelInterpretation: 'discrete',
    parameterData: values,
    processorOptions: { wasm },
  });
}

export class Player {
  constructor(wasm, onEnded, onError) {
    this.wasm = wasm;
    this.onEnded = onEnded;
    this.onError = onError;
    this.context = null;
    this.node = null;
    this.source = null;
    this.loop = false;
    this.processed = true;
  }

  get sampleRate() { return this.context?.sampleRate ?? null; }

  // Makes sure a context runs at `sampleRate` with the chain in it, taking `values`
  // ({ id: value }) as the chain's settings. Throws when the browser refuses the rate.
  async prepare(sampleRate, values) {
    if (this.context && this.context.sampleRate === sampleRate)
      return;
    await this.close();
    const context = new AudioContext({ sampleRate, latencyHint: 'playback' });
    try {
      const node = await addChain(context, this.wasm, values);
      node.onprocessorerror = () => this.onError('The audio engine stopped; reload the page to start it again.');
      node.parameters.get('processed').value = this.processed ? 1 : 0;
      this.analyser = new AnalyserNode(context, { fftSize: 4096, smoothingTimeConstant: 0.75 });
      const splitter = new ChannelSplitterNode(context, { numberOfOutputs: 2 });
      this.meters = [0, 1].map(channel => {
        const meter = new AnalyserNode(context, { fftSize: 2048 });
        splitter.connect(meter, channel);
        return meter;
      });
      node.connect(this.analyser).connect(context.destination);
      node.connect(splitter);
      this.context = context;
      this.node = node;
    } catch (error) {
      await context.close();
      throw error;
    }
  }

  // From the next block on.
  setValue(id, value) {
    if (this.node)
      this.node.parameters.get(id).setValueAtTime(value, this.context.currentTime);
  }

  setProcessed(processed) {
    this.processed = processed;
    if (this.node)
      this.node.parameters.get('processed').setValueAtTime(processed ? 1 : 0, this.context.currentTime);
  }

  setLoop(loop) {
    this.loop = loop;
    if (this.source)
      this.source.loop = loop;
  }

  // Plays the channels from the top with the chain at rest, so that what plays is what
  // "Download" writes.
  async play(left, right) {
    this.stop();
    await this.context.resume();
    this.restarts = ((this.restarts ?? 0) + 1) % (1 << 24);
    const source = startFromRest(this.context, this.node, stereoBuffer(left, right, this.context.sampleRate), this.restarts);
    source.loop = this.loop;
    source.onended = () => {
      if (this.source === source) {
        this.source = null;
        this.onEnded();
      }
    };
    this.source = source;
  }

  stop() {
    const source = this.source;
    this.source = null;
    if (source) {
      source.onended = null;
      source.stop();
      source.disconnect();
    }
  }

  get playing() { return this.source !== null; }

  async close() {
    this.stop();
    if (this.context)
      await this.context.close();
    this.context = null;
    this.node = null;
  }
}

// Starts `buffer` through the chain a moment ahead, at the start of a block, and puts the
// chain at rest for that very block (a new `restart` value). Returns the started source.
export function startFromRest(context, node, buffer, restart) {
  const rate = context.sampleRate;
  const startBlock = Math.ceil((context.currentTime + 0.05) * rate / 128);
  // Half a frame before the block starts: a k-rate value is taken at the block's start.
  node.parameters.get('restart').setValueAtTime(restart, (startBlock * 128 - 0.5) / rate);
  const source = new AudioBufferSourceNode(context, { buffer });
  source.connect(node);
  source.start(startBlock * 128 / rate);
  return source;
}

// Renders channels through the worklet in an OfflineAudioContext: `values` ({ id: value })
// from the start, then each change { block, values } from that 128-frame block on.
// With `startedFromRest`, the channels are started as PLAY starts them instead, after a
// render of `lead` frames of the same channels that leaves the chain ringing.
export async function renderThroughWorklet(wasm, left, right, sampleRate, values, changes = [], startedFromRest = false) {
  const context = new OfflineAudioContext({ numberOfChannels: 2, length: left.length, sampleRate });
  const node = await addChain(context, wasm, values);
  for (const { block, values: later } of changes) {
    // Half a frame before the block starts: a k-rate value is taken at the block's start.
    const time = (block * 128 - 0.5) / sampleRate;
    for (const [id, value] of Object.entries(later))
      node.parameters.get(id).setValueAtTime(value, time);
  }
  const source = new AudioBufferSourceNode(context, { buffer: stereoBuffer(left, right, sampleRate) });
  source.connect(node);
  source.start(0);
  if (startedFromRest) {
    source.stop(0.05);
    startFromRest(context, node, stereoBuffer(left, right, sampleRate), 1);
  }
  node.connect(context.destination);
  const rendered = await context.startRendering();
  return [rendered.getChannelData(0), rendered.getChannelData(1)];
}
