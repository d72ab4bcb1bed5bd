// The web page in Debian's Chromium: it loads cleanly, its knobs and factory sounds land
// on the plug-in's own values, it sounds like the native chain, applies a knob from the
// next block, downloads what it plays, and answers bad files with a clear message. Run
// by ctest through run_browser_tests.sh.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  compare, host, nativeCoefficient, openBrowser, openPage, option, outDir, playTwiceOffline, pluginPositions, pluginValues,
  pluginValuesAt, renderInBrowser, renderNatively, seededRandom, site,
} from './browser_support.mjs';

const { controls } = await import(resolve(site, 'controls.js'));
const { instantiateEngine, makeProgramme, ParameterArithmetic } = await import(resolve(site, 'engine.js'));
const engine = instantiateEngine(readFileSync(join(site, 'vornelle.wasm')));
// The page's own arithmetic (the same module and code), to compute what it must set.
const arithmetic = new ParameterArithmetic(engine);
const factory = JSON.parse(readFileSync(join(site, 'factory.json'))).sounds;
const ids = controls.parameters.map(p => p.id);
const byId = Object.fromEntries(controls.parameters.map(p => [p.id, p]));
const braidsOverdrive = 0;   // the one shape built on tanh

// Everything bound that is not bit for bit: well below -120 dBFS.
const bound = 1e-6;

function soundValues(sound) {
  return Object.fromEntries(controls.parameters.map((p, index) => [p.id, arithmetic.fromWritten(index, sound.values[p.id])]));
}

// A knob at a random position; a choice, every one as likely.
function randomValues(random) {
  return Object.fromEntries(controls.parameters.map((p, index) => {
    const position = random();
    return [p.id, p.kind === 'choice' ? Math.floor(position * (p.end + 1)) : arithmetic.valueAt(index, position)];
  }));
}

const inOrder = values => ids.map(id => values[id]);

// The two C libraries agree on the chain's every transcendental step for these values:
// no tanh (Braids Overdrive only) and the same sin for both cutoffs.
function bitExactExpected(valueSets, sampleRate) {
  return valueSets.every(values => {
    if (values.type === braidsOverdrive)
      return false;
    return [['hp_freq', v => v > 0.01], ['lp_freq', v => v < 21999]].every(([id, used]) => !used(values[id])
      || nativeCoefficient(values[id], sampleRate) === hexFloat(engine.vf_filter_coefficient(values[id], sampleRate)));
  });
}

// C99's %a for a float that is a normal number, as the reference prints it.
function hexFloat(value) {
  if (value === 0)
    return '0x0p+0';
  const bits = new Uint32Array(new Float32Array([value]).buffer)[0];
  const exponent = ((bits >>> 23) & 0xff) - 127;
  const mantissa = ((bits & 0x7fffff) << 1).toString(16).padStart(6, '0').replace(/0+$/, '');
  return `${value < 0 ? '-' : ''}0x1${mantissa ? '.' + mantissa : ''}p${exponent >= 0 ? '+' : ''}${exponent}`;
}

function wavFile({ sampleRate, channels, frames, tone = 440 }) {
  const data = Buffer.alloc(frames * channels * 2);
  for (let i = 0; i < frames; ++i)
    for (let c = 0; c < channels; ++c)
      data.writeInt16LE(Math.round(8000 * Math.sin(2 * Math.PI * tone * i / sampleRate)), (i * channels + c) * 2);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(sampleRate, 24);
  header.writeUInt32LE(sampleRate * channels * 2, 28);
  header.writeUInt16LE(channels * 2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

function withFormatTag(wav, tag) {
  wav.writeUInt16LE(tag, 20);
  return wav;
}

// Waits, with a generous deadline, until the peak level of each output channel, as the
// page's own meters read it, is above `above` or below `below`: a silent channel never
// counts as a level.
function waitForLevel(page, { above = null, below = null }) {
  return page.waitForFunction(({ above, below }) => {
    const meters = window.vornelleTest.player().meters;
    if (meters?.length !== 2 || !window.vornelleTest.player().playing)
      return false;   // not playing yet
    return meters.every(meter => {
      const samples = new Float32Array(meter.fftSize);
      meter.getFloatTimeDomainData(samples);
      const peak = Math.max(...samples.map(Math.abs));
      return above !== null ? peak > above : peak < below;
    });
  }, { above, below });
}

// The values the running chain itself holds, as its AudioParams report them.
function chainValues(page) {
  return page.evaluate(ids => {
    const { parameters } = window.vornelleTest.player().node;
    return Object.fromEntries(ids.map(id => [id, parameters.get(id).value]));
  }, ids);
}

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.close(); });

describe('the page', () => {
  test('loads without console errors and shows the plug-in\'s controls in its order', async () => {
    const { page, problems } = await openPage(session);
    const captions = await page.locator('.knob').evaluateAll(knobs => knobs.map(k => k.getAttribute('aria-label')));
    assert.deepEqual(captions, ['HP RES', 'LP RES', 'MOTION', 'DRIVE', 'WIDE', 'HP FREQ', 'LP FREQ', 'TIME', 'GAIN', 'MIX']);
    const items = await page.locator('.face select').evaluateAll(boxes => boxes.map(b => [...b.options].map(o => o.text)));
    assert.deepEqual(items, [byId.type.items, byId.resonator.items]);
    assert.deepEqual(items, [['BRAIDS OD', 'PLAITS OD', 'WARPS SAT', 'WARPS FOLD', 'VCF CLIP', 'PLAITS SHAPE', 'CLEAN'],
                             ['LFO FILTERS', 'LFO HP FREQ', 'LFO LP FREQ', 'LFO DRIVE', 'LFO WIDE']]);
    const sounds = await page.locator('#sound option').allTextContents();
    assert.deepEqual(sounds.slice(1), factory.map(s => s.name));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a factory sound sets every control and shows its description', async () => {
    const { page, problems } = await openPage(session);
    const sound = factory.find(s => s.name === 'Bar Wah');
    await page.selectOption('#sound', sound.name);
    assert.deepEqual(await page.evaluate(() => window.vornelleTest.values()), soundValues(sound));
    assert.equal(await page.textContent('#description'), sound.description);
    assert.equal(await page.locator('.face select[data-id="type"]').inputValue(), String(byId.type.choices.indexOf('VCF Clip')));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('every factory sound sets the very values the plug-in keeps for it', { skip: !host && 'no --host given' }, async () => {
    const { page, problems } = await openPage(session);
    for (const sound of factory) {
      await page.selectOption('#sound', sound.name);
      const values = await page.evaluate(() => window.vornelleTest.values());
      const plugin = pluginValues(Object.fromEntries(ids.map(id => [id, sound.values[id]])));
      assert.deepEqual(ids.map(id => values[id]), plugin.map(v => Math.fround(v)), sound.name);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a knob turned by keys or dragged lands where the plug-in lands for its position', { skip: !host && 'no --host given' }, async () => {
    const { page, problems } = await openPage(session);
    const keySteps = { ArrowUp: 0.01, ArrowDown: -0.01, ArrowLeft: -0.01, PageUp: 0.1, PageDown: -0.1 };
    const moves = {
      // From HP FREQ at 0, 110 pixels up reach position 0.44: 2107.2 Hz in the plug-in,
      // where the page once computed in double precision and landed on 2107.3 Hz.
      hp_freq: [{ drag: 110 }, 'ArrowUp', 'ArrowUp', 'PageDown', { drag: -37 }, 'ArrowDown', { drag: 164 }],
      lp_freq: ['ArrowDown', 'ArrowDown', 'PageDown', 'PageDown', { drag: -53 }, 'ArrowUp', { drag: 20 }],
      gain: ['PageUp', 'ArrowDown', 'ArrowDown', { drag: -41 }, 'ArrowLeft'],
    };
    const valueOf = id => page.evaluate(id => window.vornelleTest.values()[id], id);
    for (const [id, steps] of Object.entries(moves)) {
      const knob = page.locator(`.knob[data-id="${id}"]`);
      const box = await knob.boundingBox();
      // Whole pixels, so that a drag's travel is exactly the pixels moved.
      const centre = { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
      await knob.focus();
      const turns = [];   // the value before, the knob travel asked for, the value reached
      for (const step of steps) {
        const from = await valueOf(id);
        if (typeof step === 'string') {
          await page.keyboard.press(step);
        } else {
          await page.mouse.move(centre.x, centre.y);
          await page.mouse.down();
          await page.mouse.move(centre.x + step.drag, centre.y);
          await page.mouse.up();
        }
        turns.push({ from, travel: typeof step === 'string' ? keySteps[step] : step.drag / 250, reached: await valueOf(id) });
      }
      // The plug-in's own position for each starting value, the travel added as the page
      // adds it (in double precision, handed on as a float), and the value the plug-in keeps there.
      const positions = pluginPositions(id, turns.map(t => t.from)).map((at, i) => Math.fround(at + turns[i].travel));
      assert.ok(positions.every(at => at >= 0 && at <= 1), `${id}: the moves stay within the knob's travel: ${positions}`);
      const expected = pluginValuesAt(id, positions).map(v => Math.fround(v));
      assert.deepEqual(turns.map(t => t.reached), expected, id);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the texts beside the knobs are the page\'s own format, for every value a knob can hold', async () => {
    // The format the page has always shown: two decimals, or one for hertz and none from 1 kHz.
    const expectedText = (p, value) => {
      const digits = p.label === 'Hz' ? (value >= 1000 ? 0 : 1) : 2;
      return `${value.toFixed(digits)}${p.label ? ' ' + p.label : ''}`;
    };
    controls.parameters.forEach((p, index) => {
      if (p.kind !== 'float')
        return;
      const steps = Math.round((p.end - p.start) / p.interval);
      for (let k = 0; k <= steps; ++k) {
        const value = arithmetic.snapped(index, p.start + k * p.interval);
        const text = arithmetic.displayText(index, value);
        if (text !== expectedText(p, value))
          assert.fail(`${p.id} = ${value}: "${text}", not "${expectedText(p, value)}"`);
      }
    });
    const { page, problems } = await openPage(session);
    await page.selectOption('#sound', 'Bar Wah');
    const shown = await page.locator('.knob').evaluateAll(knobs => knobs.map(k => k.getAttribute('aria-valuetext')));
    assert.deepEqual(shown, ['0.00', '0.70', '0.80', '0.40', '0.00', '0.0 Hz', '1200 Hz', '-0.02', '1.00 dB', '1.00']);
    assert.equal(await page.locator('.knob[data-id="lp_freq"] title').textContent(), 'LP FREQ: 1200 Hz');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the page sounds like the native chain (blocks of 128 frames)', () => {
  const results = [];
  let page, problems;
  before(async () => { ({ page, problems } = await openPage(session)); });
  after(async () => {
    await page.close();
    assert.deepEqual(problems, []);
    const exact = results.filter(r => r.differing === 0).length;
    const largest = Math.max(...results.map(r => r.largest));
    console.log(`# ${exact} of ${results.length} renders bit for bit; the largest difference elsewhere ${largest.toExponential(2)}`);
  });

  function check(name, browser, native, exactExpected) {
    const result = compare(browser, native);
    results.push(result);
    if (exactExpected)
      assert.equal(result.differing, 0, `${name}: ${result.differing} samples differ (largest ${result.largest}), from frame ${result.first}`);
    else
      assert.ok(result.largest <= bound, `${name}: a difference of ${result.largest} is above ${bound}`);
  }

  test('every factory sound on the demo at 48 kHz', async () => {
    const [left, right] = makeProgramme(engine, 'music', 48000);
    const exactlyAlike = [];
    for (const sound of factory) {
      const values = soundValues(sound);
      const exact = bitExactExpected([values], 48000);
      const browser = await renderInBrowser(page, left, right, 48000, values);
      check(sound.name, browser, renderNatively(left, right, 48000, inOrder(values)), exact);
      if (exact)
        exactlyAlike.push(sound.name);
    }
    // Every sound that does not use Braids Overdrive plays bit for bit as in the plug-in.
    assert.deepEqual(exactlyAlike, factory.filter(s => s.values.type !== 'Braids Overdrive').map(s => s.name));
  });

  test('random settings on both programmes at 44.1, 48 and 96 kHz', async () => {
    const random = seededRandom(20261217);
    for (const sampleRate of [44100, 48000, 96000]) {
      for (const kind of ['music', 'noise']) {
        const [left, right] = makeProgramme(engine, kind, sampleRate).map(c => c.subarray(0, 2 * sampleRate));
        for (let i = 0; i < 4; ++i) {
          const values = randomValues(random);
          const browser = await renderInBrowser(page, left, right, sampleRate, values);
          check(`${kind} at ${sampleRate} Hz, ${JSON.stringify(values)}`, browser,
                renderNatively(left, right, sampleRate, inOrder(values)), bitExactExpected([values], sampleRate));
        }
      }
    }
  });

  test('a knob turned mid-play changes the output from the next block on, and not before', async () => {
    const [left, right] = makeProgramme(engine, 'music', 48000).map(c => c.subarray(0, 96000));
    const before = soundValues(factory.find(s => s.name === 'Bar Wah'));
    const after = { ...before, lp_freq: arithmetic.snapped(ids.indexOf('lp_freq'), 3000), mix: arithmetic.snapped(ids.indexOf('mix'), 0.5) };
    const block = 300;
    const changed = await renderInBrowser(page, left, right, 48000, before, [{ block, values: after }]);
    const unchanged = await renderInBrowser(page, left, right, 48000, before);
    const native = renderNatively(left, right, 48000, inOrder(before), [{ block, valuesInOrder: inOrder(after) }]);
    check('the knob change', changed, native, bitExactExpected([before, after], 48000));
    assert.equal(compare(changed, unchanged).first, block * 128, 'the first changed frame is the first of the block');
  });

  test('PLAY starts its source at a block, 50 ms ahead, with the chain at rest in that very block', async () => {
    const [left, right] = makeProgramme(engine, 'music', 48000).map(c => c.subarray(0, 48000));
    const values = soundValues(factory.find(s => s.name === 'Folded Bass'));
    // Started as PLAY starts it, after 50 ms of the same music have left the filters ringing.
    const [playedLeft, playedRight] = await renderInBrowser(page, left, right, 48000, values, [], true);
    const from = Math.ceil(0.05 * 48000 / 128) * 128;
    // Only a chain still ringing when the source starts shows that it was put at rest.
    assert.ok(playedLeft.subarray(from - 128, from).some(v => v !== 0), 'the chain rings in the block before the start');
    const fromRest = renderNatively(left.subarray(0, left.length - from), right.subarray(0, right.length - from), 48000, inOrder(values));
    check('PLAY', [playedLeft.subarray(from), playedRight.subarray(from)], fromRest, bitExactExpected([values], 48000));
  });
});

describe('PLAY pressed again while playing, rendered offline through the page\'s own player', () => {
  test('each start puts the chain at rest in its very block, the second as the first', async () => {
    const { page, problems } = await openPage(session);
    const sampleRate = 48000;
    const [left, right] = makeProgramme(engine, 'music', sampleRate).map(c => c.subarray(0, sampleRate));
    // The LFO sweeping LP FREQ: a chain not put at rest carries its phase into the start.
    const values = soundValues(factory.find(s => s.name === 'Bar Wah'));
    const secondPressAt = 150 * 128;
    const length = secondPressAt + sampleRate / 2;
    const { out, starts } = await playTwiceOffline(page, left, right, sampleRate, values, secondPressAt, length);
    assert.equal(starts.length, 2, 'two starts');
    const [firstStart, secondStart] = starts;
    assert.ok(firstStart % 128 === 0 && secondStart % 128 === 0 && secondStart > secondPressAt && secondStart < length,
              `starts at frames ${starts}`);
    // Only a chain still ringing when the second start comes shows that it was put at rest.
    assert.ok(out[0].subarray(secondStart - 128, secondStart).some(v => v !== 0), 'the chain rings in the block before the second start');
    const exact = bitExactExpected([values], sampleRate);
    const segments = [['the first PLAY', firstStart, secondPressAt], ['the second PLAY', secondStart, length]];
    for (const [name, from, to] of segments) {
      const played = out.map(c => c.subarray(from, to));
      const fromRest = renderNatively(left.subarray(0, to - from), right.subarray(0, to - from), sampleRate, inOrder(values));
      const result = compare(played, fromRest);
      if (exact)
        assert.equal(result.differing, 0, `${name}: ${result.differing} samples differ from a chain at rest (largest ${result.largest})`);
      else
        assert.ok(result.largest <= bound, `${name}: a difference of ${result.largest} from a chain at rest is above ${bound}`);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('download', () => {
  test('writes the file as it plays from the start: a float WAV of the worklet\'s own render', async () => {
    const { page, problems } = await openPage(session);
    await page.selectOption('#sound', 'Folded Buzz');
    const waiting = page.waitForEvent('download');
    await page.click('#download');
    const download = await waiting;
    assert.match(download.suggestedFilename(), /^Built-in demo - Folded Buzz\.wav$/);
    const wav = readFileSync(await download.path());
    const frames = 6 * 48000;
    assert.equal(wav.length, 58 + frames * 8);
    assert.deepEqual([0, 8, 12, 38, 50].map(at => wav.toString('ascii', at, at + 4)), ['RIFF', 'WAVE', 'fmt ', 'fact', 'data']);
    assert.deepEqual([4, 16, 24, 28, 42, 46, 54].map(at => wav.readUInt32LE(at)),
                     [wav.length - 8, 18, 48000, 48000 * 8, 4, frames, frames * 8], 'sizes, rate, bytes per second, frames');
    assert.deepEqual([20, 22, 32, 34, 36].map(at => wav.readUInt16LE(at)), [3, 2, 8, 32, 0], 'IEEE float, stereo, 8-byte frames, 32 bits');
    const samples = new Float32Array(wav.buffer.slice(wav.byteOffset + 58, wav.byteOffset + wav.length));
    const downloaded = [0, 1].map(c => samples.filter((_, i) => i % 2 === c));

    const [left, right] = makeProgramme(engine, 'music', 48000);
    const played = await renderInBrowser(page, left, right, 48000, soundValues(factory.find(s => s.name === 'Folded Buzz')));
    assert.equal(compare(downloaded, played).differing, 0);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a long render shows its progress and can be cancelled', async () => {
    const { page, problems } = await openPage(session);
    // Twenty minutes: long enough that the render is still running when CANCEL is pressed.
    const long = join(outDir, 'long.wav');
    mkdirSync(outDir, { recursive: true });
    writeFileSync(long, wavFile({ sampleRate: 44100, channels: 1, frames: 44100 * 1200, tone: 110 }));
    await page.setInputFiles('#file', long);
    await page.waitForFunction(() => document.querySelector('#message').textContent.includes('ready'));
    await page.click('#download');
    await page.waitForFunction(() => document.querySelector('#progress-bar').value > 0);
    assert.match(await page.textContent('#progress-text'), /^Rendering \d+ %$/);
    await page.click('#cancel');
    await page.waitForFunction(() => document.querySelector('#message').textContent === 'Download cancelled.');
    assert.equal(await page.locator('#progress').isHidden(), true);
    assert.equal(await page.locator('#download').isEnabled(), true);
    assert.deepEqual(problems, []);
    await page.close();
    rmSync(long);
  });
});

describe('bad input: one clear message, and the page goes on working', () => {
  const silentWav = wavFile({ sampleRate: 44100, channels: 2, frames: 0 });
  const cases = [
    { what: 'not audio', file: { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('just some words\n'.repeat(100)) },
      message: /^notes\.txt is not audio this browser can decode/ },
    { what: 'an empty file', file: { name: 'empty.wav', mimeType: 'audio/wav', buffer: Buffer.alloc(0) }, message: /^empty\.wav is empty\.$/ },
    { what: 'zero frames', file: { name: 'nothing.wav', mimeType: 'audio/wav', buffer: silentWav }, message: /^nothing\.wav decodes to no audio at all \(zero frames\)\.$/ },
    { what: 'an absurd rate', file: { name: 'slow.wav', mimeType: 'audio/wav', buffer: wavFile({ sampleRate: 1, channels: 2, frames: 100 }) },
      message: /^slow\.wav is WAV at 1 Hz, a rate browsers cannot play/ },
    { what: 'a codec the browser lacks', file: { name: 'odd.wav', mimeType: 'audio/wav', buffer: withFormatTag(wavFile({ sampleRate: 44100, channels: 2, frames: 1000 }), 0x1234) },
      message: /^odd\.wav looks like WAV but this browser could not decode it/ },
  ];
  for (const { what, file, message } of cases) {
    test(what, async () => {
      const { page, problems } = await openPage(session);
      await page.setInputFiles('#file', file);
      await page.waitForFunction(() => document.querySelector('#message').classList.contains('error'));
      assert.match(await page.textContent('#message'), message);
      assert.equal(await page.getAttribute('#message', 'role'), 'alert');
      // Still the demo, and it still plays.
      assert.equal(await page.inputValue('#source'), 'music');
      await page.click('#play');
      await waitForLevel(page, { above: 0.05 });
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  test('a mono file plays as dual mono', async () => {
    const { page, problems } = await openPage(session);
    await page.setInputFiles('#file', { name: 'mono.wav', mimeType: 'audio/wav', buffer: wavFile({ sampleRate: 44100, channels: 1, frames: 44100 }) });
    await page.waitForFunction(() => document.querySelector('#message').textContent.includes('ready'));
    assert.equal(await page.textContent('#now'), 'mono.wav: 1.0 s at 44100 Hz; mono, played on both channels.');
    // Heard on both: the right meter as well as the left. Looped, so that a busy machine
    // cannot let the one second of audio end before the meters are read.
    await page.check('#loop');
    await page.click('#play');
    await waitForLevel(page, { above: 0.05 });
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('playing', () => {
  test('plays at the file\'s own rate, and a knob turned while it plays is heard', async () => {
    const { page, problems } = await openPage(session);
    await page.setInputFiles('#file', { name: 'tone.wav', mimeType: 'audio/wav', buffer: wavFile({ sampleRate: 44100, channels: 2, frames: 44100 * 4, tone: 1000 }) });
    await page.waitForFunction(() => document.querySelector('#message').textContent.includes('ready'));
    await page.check('#loop');
    await page.click('#play');
    await page.waitForFunction(() => window.vornelleTest.player().context?.state === 'running');
    assert.equal(await page.evaluate(() => window.vornelleTest.player().context.sampleRate), 44100);

    await waitForLevel(page, { above: 0.1 });
    // LP FREQ all the way down closes the band: the processed output falls silent.
    await page.focus('.knob[data-id="lp_freq"]');
    await page.keyboard.press('Home');
    assert.equal((await page.evaluate(() => window.vornelleTest.values())).lp_freq, 200);
    await waitForLevel(page, { below: 1e-3 });
    // A: the dry signal is back at once, the chain unchanged: the page's settings and the
    // values the running chain holds are those from before, and B is silent again.
    const settings = await page.evaluate(() => window.vornelleTest.values());
    const held = await chainValues(page);
    assert.deepEqual(held, Object.fromEntries(ids.map(id => [id, Math.fround(settings[id])])));
    await page.click('#ab');
    assert.equal(await page.getAttribute('#ab', 'aria-pressed'), 'false');
    await waitForLevel(page, { above: 0.1 });
    assert.deepEqual(await page.evaluate(() => window.vornelleTest.values()), settings);
    assert.deepEqual(await chainValues(page), held);
    await page.click('#ab');
    await waitForLevel(page, { below: 1e-3 });
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('PLAY while playing (RESTART) hands the running chain a new restart and plays on', async () => {
    const { page, problems } = await openPage(session);
    await page.selectOption('#sound', 'Sweeping Band');
    const restartValue = () => page.evaluate(() => window.vornelleTest.player().node?.parameters.get('restart').value ?? 0);
    await page.check('#loop');
    await page.click('#play');
    await waitForLevel(page, { above: 0.05 });
    assert.equal(await page.textContent('#play'), 'RESTART');
    const first = await restartValue();
    assert.notEqual(first, 0, 'the first PLAY put the chain at rest');
    await page.click('#play');
    // A restart value the chain has not had is what puts it at rest; rendered offline,
    // every sample after the second start is held to a chain started from rest.
    await page.waitForFunction(first => window.vornelleTest.player().node.parameters.get('restart').value !== first, first);
    await waitForLevel(page, { above: 0.05 });
    assert.equal(await page.textContent('#play'), 'RESTART');
    assert.match(await page.textContent('#message'), /^Playing Built-in demo, looped\.$/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the picture for the README', async () => {
    const { page, problems } = await openPage(session);
    await page.selectOption('#sound', 'Sweeping Band');
    await page.click('#play');
    await page.waitForFunction(() => window.vornelleTest.player().context?.state === 'running');
    // Let the spectrum fill in: wait for the output's level, not for a fixed time.
    await waitForLevel(page, { above: 0.05 });
    mkdirSync(outDir, { recursive: true });
    const picture = join(outDir, 'web.png');
    await page.screenshot({ path: picture, fullPage: true });
    if (option('update-docs', '') === '1')
      copyFileSync(picture, 'docs/web.png');
    assert.deepEqual(problems, []);
    await page.close();
  });
});
