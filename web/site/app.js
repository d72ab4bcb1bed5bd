// The page: the plug-in's face, a source to play through it, the factory sounds, A/B,
// loop, "Download" and the picture of the output. Every sample goes through the compiled
// chain (vornelle.wasm); nothing here computes audio.
import { controls } from './controls.js';
import { decodeAudioFile, FileProblem } from './audio-files.js';
import { instantiateEngine, makeProgramme, ParameterArithmetic } from './engine.js';
import { createPanel } from './panel.js';
import { Player, renderThroughWorklet } from './player.js';
import { Scope } from './scope.js';
import { encodeFloatWav } from './wav.js';

const demoRate = 48000;
const $ = id => document.getElementById(id);

const state = {
  wasm: null,           // the engine's bytes, handed to every worklet and renderer
  exports: null,        // the engine on this thread, for the built-in programmes
  arithmetic: null,     // its ParameterArithmetic: the plug-in's snapping, knob positions and texts
  values: Object.fromEntries(controls.parameters.map(p => [p.id, p.default])),
  source: null,         // what plays: { kind, name, rate, left, right, notes }
  file: null,           // the last file opened, to go back to
  sounds: [],
  soundName: '',
  render: null,         // the Worker of a running "Download"
};
let player, panel, scope;

function say(text, { error = false } = {}) {
  const message = $('message');
  message.textContent = text;
  message.classList.toggle('error', error);
  message.setAttribute('role', error ? 'alert' : 'status');
}

// A control moved by hand: the chain hears it from the next block on.
function onControl(id, value) {
  state.values[id] = value;
  player.setValue(id, value);
  if (state.soundName) {
    state.soundName = '';
    $('sound').value = '';
    $('description').textContent = 'Your own settings.';
  }
}

// ---- factory sounds -------------------------------------------------------------------

// The value a sound lists, as the plug-in keeps it: a choice by name (any case) becomes
// its index, a number within the range is snapped.
function soundValue(p, index, written) {
  const value = state.arithmetic.fromWritten(index, written);
  if (value === null)
    throw new Error(p.kind === 'choice' ? `${p.id}: no choice "${written}"` : `${p.id}: ${written} is outside ${p.start}..${p.end}`);
  return value;
}

async function loadSounds() {
  const response = await fetch('factory.json');
  if (!response.ok)
    throw new Error(`factory.json: ${response.status}`);
  const list = await response.json();
  state.sounds = list.sounds.map(sound => ({
    name: sound.name,
    description: sound.description,
    values: Object.fromEntries(controls.parameters.map((p, index) =>
      [p.id, soundValue(p, index, sound.values[p.id] ?? p.default)])),
  }));
  for (const sound of state.sounds)
    $('sound').add(new Option(sound.name, sound.name));
}

function pickSound(name) {
  const sound = state.sounds.find(s => s.name === name);
  if (!sound)
    return;
  for (const p of controls.parameters) {
    const value = panel.set(p.id, sound.values[p.id]);
    state.values[p.id] = value;
    player.setValue(p.id, value);
  }
  state.soundName = sound.name;
  $('sound').value = sound.name;
  $('description').textContent = sound.description;
}

// ---- sources --------------------------------------------------------------------------

function describeSource() {
  const s = state.source;
  const seconds = (s.left.length / s.rate).toFixed(1);
  const notes = s.notes.length ? `; ${s.notes.join('; ')}` : '';
  $('now').textContent = `${s.name}: ${seconds} s at ${s.rate} Hz${notes}.`;
}

// The audio context is made on the first PLAY (browsers start sound only after a click),
// at the source's own rate.
async function useSource(source) {
  const wasPlaying = player.playing;
  player.stop();
  stopped();
  state.source = source;
  describeSource();
  if (wasPlaying)
    await play();
}

async function useProgramme(kind) {
  const [left, right] = makeProgramme(state.exports, kind, demoRate);
  await useSource({ kind, name: kind === 'noise' ? 'Built-in noise programme' : 'Built-in demo', rate: demoRate, left, right, notes: [] });
}

async function useFile(file) {
  say(`Reading ${file.name}…`);
  try {
    const decoded = await decodeAudioFile(file, player.sampleRate ?? demoRate);
    state.file = { kind: 'file', ...decoded };
    await useSource(state.file);
    const option = $('source').querySelector('option[value="file"]') ?? new Option('', 'file');
    option.textContent = `File: ${decoded.name}`;
    $('source').add(option);
    $('source').value = 'file';
    say(`${decoded.name} is ready: press PLAY.`);
  } catch (error) {
    say(error instanceof FileProblem ? error.message : `Could not open ${file.name}: ${error.message}`, { error: true });
    // The previous source stays: the page goes on as before.
    $('source').value = state.source?.kind ?? $('source').value;
  }
}

// ---- transport ------------------------------------------------------------------------

async function play() {
  try {
    await player.prepare(state.source.rate, state.values);
  } catch (error) {
    throw new Error(`this browser cannot play audio at ${state.source.rate} Hz (${error.message})`);
  }
  await player.play(state.source.left, state.source.right);
  say(`Playing ${state.source.name}${player.loop ? ', looped' : ''}.`);
  scope.start(player);
  $('play').textContent = 'RESTART';
}

function stopped(message = '') {
  scope.stop();
  $('play').textContent = 'PLAY';
  if (message)
    say(message);
}

function toggleAB() {
  const processed = !player.processed;
  player.setProcessed(processed);
  $('ab').textContent = processed ? 'B: PROCESSED' : 'A: DRY';
  $('ab').setAttribute('aria-pressed', String(processed));
}

// ---- download -------------------------------------------------------------------------

function valuesInOrder() {
  return controls.parameters.map(p => state.values[p.id]);
}

function renderInWorker(source, onProgress) {
  const worker = new Worker('render-worker.js', { type: 'module' });
  state.render = worker;
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      if (data.type === 'progress')
        onProgress(data.done, data.total);
      else {
        worker.terminate();
        data.type === 'done' ? resolve([data.left, data.right]) : reject(new Error(data.message));
      }
    };
    worker.onerror = event => { worker.terminate(); reject(new Error(event.message || 'the renderer failed')); };
    worker.cancel = () => { worker.terminate(); reject(new DOMException('cancelled', 'AbortError')); };
    worker.postMessage({ wasm: state.wasm, sampleRate: source.rate, left: source.left, right: source.right, values: valuesInOrder() });
  });
}

function fileNameFor(source) {
  const base = source.name.replace(/\.[^.]+$/, '').replace(/[\\/:*?"<>|]+/g, '-');
  return `${base} - ${state.soundName || 'Vornelle Filters'}.wav`;
}

async function download() {
  if (state.render)
    return;
  const source = state.source;
  const progress = $('progress');
  progress.hidden = false;
  $('download').disabled = true;
  const started = performance.now();
  try {
    const [left, right] = await renderInWorker(source, (done, total) => {
      $('progress-bar').value = done / total;
      $('progress-text').textContent = `Rendering ${Math.floor(100 * done / total)} %`;
    });
    const wav = encodeFloatWav(left, right, source.rate);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([wav], { type: 'audio/wav' }));
    link.download = fileNameFor(source);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    say(`Rendered ${link.download} (${(left.length / source.rate).toFixed(1)} s) in ${((performance.now() - started) / 1000).toFixed(1)} s.`);
  } catch (error) {
    say(error.name === 'AbortError' ? 'Download cancelled.' : `The render failed: ${error.message}`, { error: error.name !== 'AbortError' });
  } finally {
    state.render = null;
    progress.hidden = true;
    $('download').disabled = false;
  }
}

// ---- start ----------------------------------------------------------------------------

function listen() {
  $('play').addEventListener('click', () => play().catch(error => say(`Could not play: ${error.message}`, { error: true })));
  $('stop').addEventListener('click', () => { player.stop(); stopped('Stopped.'); });
  $('loop').addEventListener('change', event => player.setLoop(event.target.checked));
  $('ab').addEventListener('click', toggleAB);
  $('sound').addEventListener('change', event => pickSound(event.target.value));
  $('download').addEventListener('click', download);
  $('cancel').addEventListener('click', () => state.render?.cancel());
  $('open').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', event => {
    const [file] = event.target.files;
    event.target.value = '';
    if (file)
      useFile(file);
  });
  $('source').addEventListener('change', event => {
    const kind = event.target.value;
    if (kind === 'file' && state.file)
      useSource(state.file);
    else if (kind === 'music' || kind === 'noise')
      useProgramme(kind);
  });
  document.addEventListener('dragover', event => { event.preventDefault(); document.body.classList.add('dropping'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', event => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const [file] = event.dataTransfer.files;
    if (file)
      useFile(file);
  });
}

async function start() {
  // Browsers give AudioWorklets only to pages from https:// or this machine (127.0.0.1).
  if (typeof AudioWorkletNode === 'undefined')
    throw new Error('this browser offers no AudioWorklet here. Open the page over https:// or from 127.0.0.1 ' +
                    '(scripts/web.sh serves it there), in a current Chrome, Firefox or Safari.');
  const response = await fetch('vornelle.wasm');
  if (!response.ok)
    throw new Error(`vornelle.wasm: ${response.status}`);
  state.wasm = await response.arrayBuffer();
  state.exports = instantiateEngine(state.wasm);
  state.arithmetic = new ParameterArithmetic(state.exports);

  panel = createPanel($('face'), controls, state.arithmetic, onControl);
  player = new Player(state.wasm, () => stopped('Finished.'), text => say(text, { error: true }));
  scope = new Scope($('scope'));
  listen();
  await loadSounds();
  await useProgramme('music');
  say('Press PLAY to hear the built-in demo, pick a factory sound, or open a file of your own.');
}

// For the tests: the same engine and worklet the page plays through, driven directly.
window.vornelleTest = {
  ready: null,
  values: () => ({ ...state.values }),
  renderThroughWorklet: (left, right, sampleRate, values, changes, startedFromRest) =>
    renderThroughWorklet(state.wasm, left, right, sampleRate, values, changes, startedFromRest),
  player: () => player,
};

window.vornelleTest.ready = start().catch(error => {
  say(`The page could not start: ${error.message}`, { error: true });
  throw error;
});
