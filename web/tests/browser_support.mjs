// What the browser tests share: Debian's Chromium under playwright-core, the page served
// from the built site, the native reference render, and float comparisons.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startServer } from '../tools/serve.mjs';

export function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : (process.env[`VORNELLE_WEB_${name.toUpperCase()}`] ?? fallback);
}

export const site = option('site', 'build/web/site');
export const reference = option('reference', 'build/release/web/vornelle-web-reference');
export const outDir = option('out', tmpdir());
// The command-line host, to ask the built plug-in what it stores for a setting.
export const host = option('host', '');

// The values the plug-in itself keeps (and hands its chain) after a host sets these
// settings, written as for `render --set`: { id: value }.
export function pluginValues(settings) {
  const out = execFileSync(host, ['param', '--plain', '--json', ...Object.entries(settings).map(([id, v]) => `${id}=${v}`)]);
  return JSON.parse(out).changes.map(change => change.stateValue);
}

// The plug-in's own 0..1 positions (a host's normalized values) for these values of one
// parameter, in its units.
export function pluginPositions(id, values) {
  const out = execFileSync(host, ['param', '--plain', '--json', ...values.map(v => `${id}=${v}`)]);
  return JSON.parse(out).changes.map(change => change.normalized);
}

// The values the plug-in keeps as a host sets one parameter to each of these 0..1
// positions in turn.
export function pluginValuesAt(id, positions) {
  const out = execFileSync(host, ['param', '--json', ...positions.map(at => `${id}=${at}`)]);
  return JSON.parse(out).changes.map(change => change.stateValue);
}

// Chromium as this machine's closed network needs it: no background connections.
export async function openBrowser() {
  const server = await startServer(site, 0);
  const browser = await chromium.launch({
    executablePath: option('chromium', '/usr/bin/chromium'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    url,
    browser,
    async close() {
      await browser.close();
      await new Promise(resolve => server.close(resolve));
    },
  };
}

// A page with its console errors and uncaught exceptions collected, ready to use.
export async function openPage(session, viewport = { width: 940, height: 1000 }) {
  const page = await session.browser.newPage({ viewport, acceptDownloads: true });
  // Deadlines for conditions, generous enough for a busy machine; nothing waits a fixed time.
  page.setDefaultTimeout(120000);
  const problems = [];
  page.on('console', message => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
  page.on('pageerror', error => problems.push(`exception: ${error.message}`));
  await page.goto(session.url);
  await page.evaluate(() => window.vornelleTest.ready);
  return { page, problems };
}

export const toBase64 = floats => Buffer.from(floats.buffer, floats.byteOffset, floats.byteLength).toString('base64');
export const fromBase64 = text => {
  const bytes = Buffer.from(text, 'base64');
  return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
};

// In the page: renders base64 float channels through the page's own worklet offline.
export async function renderInBrowser(page, left, right, sampleRate, values, changes = [], startedFromRest = false) {
  const result = await page.evaluate(async ({ l, r, sampleRate, values, changes, startedFromRest }) => {
    const decode = text => new Float32Array(Uint8Array.from(atob(text), c => c.charCodeAt(0)).buffer);
    const encode = floats => {
      const bytes = new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
    const out = await window.vornelleTest.renderThroughWorklet(decode(l), decode(r), sampleRate, values, changes, startedFromRest);
    return out.map(encode);
  }, { l: toBase64(left), r: toBase64(right), sampleRate, values, changes, startedFromRest });
  return result.map(fromBase64);
}

// The same through the native build of the engine.
export function renderNatively(left, right, sampleRate, valuesInOrder, changes = []) {
  const work = mkdtempSync(join(tmpdir(), 'vornelle-web-'));
  try {
    const input = new Float32Array(left.length * 2);
    input.set(left);
    input.set(right, left.length);
    writeFileSync(join(work, 'in.f32'), input);
    execFileSync(reference, [String(sampleRate), join(work, 'in.f32'), join(work, 'out.f32'), valuesInOrder.join(','),
                             ...changes.map(c => `${c.block}:${c.valuesInOrder.join(',')}`)]);
    const out = readFileSync(join(work, 'out.f32'));
    const floats = new Float32Array(out.buffer.slice(out.byteOffset, out.byteOffset + out.byteLength));
    return [floats.subarray(0, left.length), floats.subarray(left.length)];
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

export function nativeCoefficient(cutoffHz, sampleRate) {
  return execFileSync(reference, ['--coefficient', String(cutoffHz), String(sampleRate)]).toString().trim();
}

// How two renders differ: samples whose bits differ, the largest difference, and the
// first differing frame.
export function compare(a, b) {
  let differing = 0, largest = 0, first = -1;
  for (let channel = 0; channel < 2; ++channel) {
    const x = a[channel], y = b[channel];
    if (x.length !== y.length)
      throw new Error(`lengths differ: ${x.length} and ${y.length}`);
    const xBits = new Uint32Array(x.buffer, x.byteOffset, x.length);
    const yBits = new Uint32Array(y.buffer, y.byteOffset, y.length);
    for (let i = 0; i < x.length; ++i) {
      if (xBits[i] !== yBits[i]) {
        ++differing;
        largest = Math.max(largest, Math.abs(x[i] - y[i]));
        if (first < 0 || i < first)
          first = i;
      }
    }
  }
  return { differing, largest, first };
}

// A small, seeded generator, so that "random" settings are the same on every run.
export function seededRandom(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// In the page: PLAY pressed twice as the page's own Player does it (prepare, play, the
// restart counter, startFromRest), but in an OfflineAudioContext, so that every sample
// can be held to the native chain. The Player gets that context in place of the
// AudioContext it makes; its resume() is a no-op, the render going on when the second
// PLAY, at frame `secondPressAt` (a block's start), has set things up. Returns the output
// and the frames where the two starts landed.
export async function playTwiceOffline(page, left, right, sampleRate, values, secondPressAt, length) {
  const result = await page.evaluate(async ({ l, r, sampleRate, values, secondPressAt, length }) => {
    const decode = text => new Float32Array(Uint8Array.from(atob(text), c => c.charCodeAt(0)).buffer);
    const encode = floats => {
      const bytes = new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
    const { Player } = await import('./player.js');
    const wasm = await (await fetch('vornelle.wasm')).arrayBuffer();
    const context = new OfflineAudioContext({ numberOfChannels: 2, length, sampleRate });
    const resumeRendering = OfflineAudioContext.prototype.resume.bind(context);
    context.resume = async () => {};
    const player = new Player(wasm, () => {}, text => { throw new Error(text); });
    const madeContext = window.AudioContext;
    window.AudioContext = function () { return context; };
    try {
      await player.prepare(sampleRate, values);
    } finally {
      window.AudioContext = madeContext;
    }
    const [inLeft, inRight] = [decode(l), decode(r)];
    // Where each start lands: the block startFromRest sets a restart value for.
    const starts = [];
    const restart = player.node.parameters.get('restart');
    const setValueAtTime = restart.setValueAtTime.bind(restart);
    restart.setValueAtTime = (value, time) => {
      starts.push(Math.round(time * sampleRate + 0.5));
      return setValueAtTime(value, time);
    };
    await player.play(inLeft, inRight);
    const secondPress = context.suspend(secondPressAt / sampleRate).then(async () => {
      await player.play(inLeft, inRight);
      await resumeRendering();
    });
    const rendered = await context.startRendering();
    await secondPress;
    player.stop();
    return { out: [rendered.getChannelData(0), rendered.getChannelData(1)].map(encode), starts };
  }, { l: toBase64(left), r: toBase64(right), sampleRate, values, secondPressAt, length });
  return { out: result.out.map(fromBase64), starts: result.starts };
}
