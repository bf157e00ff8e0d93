// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// What a first visit to the page downloads: each of the page's files gzipped as our server
// sends it (node's zlib, level 6: tests/web/serve.mjs), and their sum against a limit.
//   node web/check_download.mjs DIR LIMIT_BYTES        exits 1 when the sum passes the limit
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// Every file a visit fetches before it can play: the page, its code, the resources
// (index.data), the threads' worker and the audio worklet's processor.
export const pageFiles = ['index.html', 'index.js', 'index.wasm', 'index.data', 'index.worker.js',
                          'noteblitz-output-processor.js'];

export function gzippedSizes(dir) {
  return pageFiles.map((name) => {
    const body = fs.readFileSync(path.join(dir, name));
    return { name, bytes: body.length, gzipped: zlib.gzipSync(body, { level: 6 }).length };
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) {
  const [dir, limitText] = process.argv.slice(2);
  const limit = Number(limitText);
  if (!dir || !(limit > 0)) {
    console.error('usage: node web/check_download.mjs DIR LIMIT_BYTES');
    process.exit(2);
  }
  const sizes = gzippedSizes(dir);
  const total = sizes.reduce((sum, f) => sum + f.gzipped, 0);
  for (const f of sizes) console.log(`web download: ${f.name.padEnd(30)} ${String(f.gzipped).padStart(9)} gzipped (${f.bytes} bytes)`);
  console.log(`web download: ${total} bytes gzipped in all, limit ${limit}`);
  if (total > limit) {
    console.error(`web download: ${total} bytes gzipped is over the page's limit of ${limit} ` +
                  `(${total - limit} too many): see "Download" in docs/WEB.md`);
    process.exit(1);
  }
}
