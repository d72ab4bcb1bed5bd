// The user's own file: its sample rate read from its header (the page plays at the file's
// own rate, and the browser's decoder would otherwise resample to whatever rate it is
// asked for), then decoded by the browser. Whatever goes wrong becomes one clear sentence.

// Web Audio contexts run at 3000 to 768000 Hz.
export const lowestRate = 3000;
export const highestRate = 768000;

export class FileProblem extends Error {}

const ascii = (view, offset, length) =>
  offset + length <= view.byteLength
    ? String.fromCharCode(...new Uint8Array(view.buffer, view.byteOffset + offset, length)) : '';

// RIFF/RF64 WAVE: the rate in the "fmt " chunk, and whether the "data" chunk is empty
// (browsers refuse to decode a WAV of no frames rather than give zero of them).
function wavRate(view) {
  if (!['RIFF', 'RF64'].includes(ascii(view, 0, 4)) || ascii(view, 8, 4) !== 'WAVE')
    return null;
  const found = { format: 'WAV', rate: null, empty: false };
  for (let offset = 12; offset + 8 <= view.byteLength;) {
    const id = ascii(view, offset, 4);
    const size = view.getUint32(offset + 4, true);
    if (id === 'fmt ' && offset + 16 <= view.byteLength)
      found.rate = view.getUint32(offset + 12, true);
    else if (id === 'data')
      found.empty = size === 0 || offset + 8 >= view.byteLength;
    offset += 8 + size + (size & 1);
  }
  return found;
}

// AIFF/AIFC: an 80-bit extended float in COMM.
function aiffRate(view) {
  if (ascii(view, 0, 4) !== 'FORM' || !['AIFF', 'AIFC'].includes(ascii(view, 8, 4)))
    return null;
  for (let offset = 12; offset + 8 <= view.byteLength;) {
    const size = view.getUint32(offset + 4, false);
    if (ascii(view, offset, 4) === 'COMM' && offset + 26 <= view.byteLength) {
      const exponent = (view.getUint16(offset + 16, false) & 0x7fff) - 16383;
      const mantissa = view.getUint32(offset + 18, false) * 2 ** 32 + view.getUint32(offset + 22, false);
      return { format: 'AIFF', rate: Math.round(mantissa * 2 ** (exponent - 63)) };
    }
    offset += 8 + size + (size & 1);
  }
  return { format: 'AIFF', rate: null };
}

// FLAC: 20 bits of STREAMINFO.
function flacRate(view, offset = 0) {
  if (ascii(view, offset, 4) !== 'fLaC' || offset + 21 > view.byteLength)
    return null;
  const bits = view.getUint32(offset + 18, false);
  return { format: 'FLAC', rate: bits >>> 12 };
}

// Ogg: the first packet says which codec; Vorbis carries its rate, Opus always decodes at 48 kHz.
function oggRate(view) {
  if (ascii(view, 0, 4) !== 'OggS' || view.byteLength < 28)
    return null;
  const segments = view.getUint8(26);
  const packet = 27 + segments;
  if (ascii(view, packet + 1, 6) === 'vorbis' && packet + 16 <= view.byteLength)
    return { format: 'Ogg Vorbis', rate: view.getUint32(packet + 12, true) };
  if (ascii(view, packet, 8) === 'OpusHead')
    return { format: 'Ogg Opus', rate: 48000 };
  if (ascii(view, packet + 1, 4) === 'FLAC')
    return { format: 'Ogg FLAC', rate: flacRate(view, packet + 9)?.rate ?? null };
  return { format: 'Ogg', rate: null };
}

// MPEG audio: past any ID3v2 tag, the first frame header.
function mp3Rate(view) {
  let offset = 0;
  if (ascii(view, 0, 3) === 'ID3' && view.byteLength >= 10) {
    const size = [6, 7, 8, 9].reduce((n, i) => n * 128 + (view.getUint8(i) & 0x7f), 0);
    offset = 10 + size;
  }
  const rates = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };
  for (const end = Math.min(view.byteLength - 4, offset + 65536); offset < end; ++offset) {
    if (view.getUint8(offset) !== 0xff || (view.getUint8(offset + 1) & 0xe0) !== 0xe0)
      continue;
    const version = (view.getUint8(offset + 1) >> 3) & 3;
    const layer = (view.getUint8(offset + 1) >> 1) & 3;
    const rateIndex = (view.getUint8(offset + 2) >> 2) & 3;
    if (version !== 1 && layer !== 0 && rateIndex !== 3)
      return { format: 'MP3', rate: rates[version][rateIndex] };
  }
  return null;
}

// What the header says, or null when it is no format the page knows by sight.
export function sniffAudio(bytes) {
  const view = new DataView(bytes);
  return wavRate(view) ?? aiffRate(view) ?? flacRate(view) ?? oggRate(view) ?? mp3Rate(view);
}

// Decodes a File into two channels at its own rate. Throws FileProblem with the message to show.
export async function decodeAudioFile(file, fallbackRate) {
  const name = file.name || 'The file';
  const bytes = await file.arrayBuffer();
  if (bytes.byteLength === 0)
    throw new FileProblem(`${name} is empty.`);

  const header = sniffAudio(bytes);
  const rate = header?.rate ?? fallbackRate;
  if (header && header.rate !== null && (header.rate < lowestRate || header.rate > highestRate))
    throw new FileProblem(`${name} is ${header.format} at ${header.rate} Hz, a rate browsers cannot play ` +
                          `(they take ${lowestRate} to ${highestRate} Hz). Resample it first, for example to 48000 Hz.`);

  if (header?.empty)
    throw new FileProblem(`${name} decodes to no audio at all (zero frames).`);

  let audio;
  try {
    const context = new OfflineAudioContext(1, 1, rate);
    audio = await context.decodeAudioData(bytes);
  } catch {
    throw new FileProblem(header
      ? `${name} looks like ${header.format} but this browser could not decode it; it may be damaged.`
      : `${name} is not audio this browser can decode (try WAV, FLAC, Ogg or MP3).`);
  }
  if (audio.length === 0)
    throw new FileProblem(`${name} decodes to no audio at all (zero frames).`);

  const notes = [];
  if (audio.numberOfChannels === 1)
    notes.push('mono, played on both channels');
  else if (audio.numberOfChannels > 2)
    notes.push(`the first two of its ${audio.numberOfChannels} channels`);
  if (!header || header.rate === null)
    notes.push(`played at ${rate} Hz: its own rate could not be read`);
  const left = audio.getChannelData(0);
  const right = audio.numberOfChannels > 1 ? audio.getChannelData(1) : left;
  return { name, rate, left, right, notes };
}
