// Renders a whole file offline for "Download", away from the page's thread so that the
// page stays responsive and the render can be cancelled (the page ends this worker).
// The same engine in the same 128-frame blocks as the worklet: the file holds what
// playing it from the start with these settings sounds like.
import { Engine, instantiateEngine, renderChannels } from './engine.js';

onmessage = ({ data }) => {
  try {
    const engine = new Engine(instantiateEngine(data.wasm), data.sampleRate);
    const [left, right] = renderChannels(engine, data.left, data.right, data.values,
                                         (done, total) => postMessage({ type: 'progress', done, total }));
    postMessage({ type: 'done', left, right }, [left.buffer, right.buffer]);
  } catch (error) {
    postMessage({ type: 'error', message: String(error.message ?? error) });
  }
};
