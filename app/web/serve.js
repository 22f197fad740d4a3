#!/usr/bin/env node
// A static file server for the browser build: serves one folder, with the
// types browsers insist on (application/wasm), compressed with brotli or
// gzip when the browser takes it, and nothing outside the folder.
//
//   node serve.js DIR [--host 127.0.0.1] [--port 8080]
//
// Port 0 takes any free port. Prints "serving http://HOST:PORT/" once it
// listens, then one line per failed request.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

function parseArgs(argv) {
  const o = { dir: null, host: '127.0.0.1', port: 8080 };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--host') o.host = argv[++i];
    else if (a === '--port') o.port = Number(argv[++i]);
    else if (!o.dir) o.dir = a;
    else throw new Error('unexpected argument ' + a);
  }
  if (!o.dir || !o.host || !Number.isInteger(o.port) || o.port < 0 || o.port > 65535) {
    throw new Error('usage: serve.js DIR [--host ADDRESS] [--port N]');
  }
  return o;
}

// The file a request names, or null when it names none inside the folder.
function resolveFile(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://x').pathname);
  } catch (e) {
    return null;
  }
  if (name.endsWith('/')) name += 'index.html';
  const full = path.resolve(root, '.' + name);
  if (full !== root && !full.startsWith(root + path.sep)) return null;
  return full;
}

// Compressed bodies by file, made once per version of the file.
const compressed = new Map();
function body(full, stat, encoding) {
  if (!encoding) return fs.readFileSync(full);
  const key = full + '|' + encoding;
  const hit = compressed.get(key);
  if (hit && hit.mtimeMs === stat.mtimeMs && hit.size === stat.size) return hit.data;
  const raw = fs.readFileSync(full);
  const data = encoding === 'br'
    ? zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 9 } })
    : zlib.gzipSync(raw, { level: 9 });
  compressed.set(key, { mtimeMs: stat.mtimeMs, size: stat.size, data });
  return data;
}

function serve(options) {
  const root = fs.realpathSync(options.dir);
  const server = http.createServer((req, res) => {
    const full = resolveFile(root, req.url);
    let stat = null;
    try {
      stat = full && fs.statSync(full);
    } catch (e) {
      stat = null;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    if (!stat || !stat.isFile()) {
      console.error(`serve: 404 ${req.url}`);
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const type = TYPES[path.extname(full)] || 'application/octet-stream';
    const accepts = String(req.headers['accept-encoding'] || '');
    const encoding = /\bbr\b/.test(accepts) ? 'br' : /\bgzip\b/.test(accepts) ? 'gzip' : null;
    const data = body(full, stat, encoding);
    const headers = {
      'Content-Type': type,
      'Content-Length': data.length,
      'Cache-Control': 'no-cache',
      Vary: 'Accept-Encoding',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : data);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port, options.host, () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(e.message);
    process.exit(2);
  }
  serve(options).then((server) => {
    const { port } = server.address();
    console.log(`serving http://${options.host.includes(':') ? `[${options.host}]` : options.host}:${port}/`);
  }, (e) => {
    console.error(`serve: cannot listen on ${options.host}:${options.port}: ${e.message}`);
    process.exit(1);
  });
}
