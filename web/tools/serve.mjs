// Serves a folder of static files on 127.0.0.1, for trying the page and for its tests:
//   node serve.mjs FOLDER [--port N]       (N = 0 picks a free port)
// Prints the address on its first line. Only GET and HEAD, only files inside FOLDER.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.wasm': 'application/wasm',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.wav': 'audio/wav', '.txt': 'text/plain; charset=utf-8',
};

export function startServer(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer((request, response) => {
    const fail = (status, text) => { response.writeHead(status, { 'Content-Type': 'text/plain' }); response.end(text); };
    if (request.method !== 'GET' && request.method !== 'HEAD')
      return fail(405, 'only GET and HEAD');
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      return fail(400, 'bad address');
    }
    if (path.endsWith('/'))
      path += 'index.html';
    // The resolved file must lie inside the folder: "..", encoded or not, cannot leave it.
    const file = resolve(join(root, path));
    if (!file.startsWith(root + sep) || path.includes('\0'))
      return fail(404, 'not found');
    let stats;
    try {
      stats = statSync(file);
    } catch {
      return fail(404, 'not found');
    }
    if (!stats.isFile())
      return fail(404, 'not found');
    response.writeHead(200, {
      'Content-Type': types[extname(file)] ?? 'application/octet-stream',
      'Content-Length': stats.size,
      'Cache-Control': 'no-cache',
    });
    if (request.method === 'HEAD')
      return response.end();
    createReadStream(file).pipe(response);
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolvePromise(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const portAt = args.indexOf('--port');
  const port = portAt >= 0 ? Number(args.splice(portAt, 2)[1]) : 8000;
  const [folder] = args;
  if (!folder || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node serve.mjs FOLDER [--port N]');
    process.exit(2);
  }
  try {
    const server = await startServer(folder, port);
    console.log(`Vornelle Filters in your browser: http://127.0.0.1:${server.address().port}/   (Ctrl+C stops)`);
  } catch (error) {
    console.error(error.code === 'EADDRINUSE'
      ? `port ${port} is taken; pick another with --port N (0 takes any free one)`
      : `could not serve ${folder}: ${error.message}`);
    process.exit(1);
  }
}
