// Writes controls.js, the page's and the worklet's list of controls, from what the built
// engine itself reports, so that the page shows the plug-in's own names, ranges and
// choice lists.   node write_controls.mjs vornelle.wasm controls.js
import { readFileSync, writeFileSync } from 'node:fs';
import { instantiateEngine, readCString } from '../site/engine.js';

const [wasmPath, outPath] = process.argv.slice(2);
if (!wasmPath || !outPath) {
  console.error('usage: node write_controls.mjs vornelle.wasm controls.js');
  process.exit(2);
}
const exports = instantiateEngine(readFileSync(wasmPath));
const controls = JSON.parse(readCString(exports, exports.vf_controls_json()));
writeFileSync(outPath,
  '// Made by the build from the engine: the controls, their ranges and texts.\n' +
  `export const controls = ${JSON.stringify(controls, null, 1)};\n`);
