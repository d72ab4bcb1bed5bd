// Stereo 32-bit float WAV: the rendered samples exactly, as every DAW reads them.
export function encodeFloatWav(left, right, sampleRate) {
  const frames = left.length;
  const dataBytes = frames * 2 * 4;
  const buffer = new ArrayBuffer(58 + dataBytes);
  const view = new DataView(buffer);
  const text = (offset, s) => [...s].forEach((c, i) => view.setUint8(offset + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  view.setUint32(4, 50 + dataBytes, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 18, true);
  view.setUint16(20, 3, true);              // IEEE float
  view.setUint16(22, 2, true);              // channels
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 8, true); // bytes per second
  view.setUint16(32, 8, true);              // bytes per frame
  view.setUint16(34, 32, true);             // bits per sample
  view.setUint16(36, 0, true);              // no extension
  text(38, 'fact');
  view.setUint32(42, 4, true);
  view.setUint32(46, frames, true);
  text(50, 'data');
  view.setUint32(54, dataBytes, true);
  // Interleaved apart and copied in as bytes: the data starts at an offset Float32Array
  // cannot view. Every browser runs little-endian, as WAV is.
  const samples = new Float32Array(frames * 2);
  for (let i = 0; i < frames; ++i) {
    samples[2 * i] = left[i];
    samples[2 * i + 1] = right[i];
  }
  new Uint8Array(buffer, 58).set(new Uint8Array(samples.buffer));
  return buffer;
}
