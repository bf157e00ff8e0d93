// A static file server on 127.0.0.1 for the audio pages, with or without the cross-origin
// isolation headers (without them the page has no SharedArrayBuffer).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.mp3': 'audio/mpeg', '.json': 'application/json' };

// `extra` maps a few more addresses to files outside the root ({'/probe-processor.js': path}).
export function serve(root, { port = 0, isolated = true, extra = {} } = {}) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const file = extra[url.pathname] || path.resolve(base, '.' + decodeURIComponent(url.pathname));
    if (!extra[url.pathname] && !file.startsWith(base + path.sep) && file !== base) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (error, body) => {
      if (error) { res.writeHead(404); res.end(); return; }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
      if (isolated) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      }
      res.writeHead(200, headers);
      res.end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/`,
                                                   close: () => new Promise((r) => server.close(r)) }));
  });
}
