#!/usr/bin/env node
// The browser build's figures, one "name value unit" line each:
//   web.download_kb      the first download of the page (page, script, wasm,
//                        packed assets), each file compressed with brotli
//   web.startup_ms       navigation to the first drawn frame, median of 5
//                        fresh loads in a phone's profile
//   web.frame_ms         a frame of a race under the aim autopilot at pixel
//                        ratio 1, 390x844: the tick, the drawing and the
//                        wait for the drawing to finish; median of the once-
//                        a-second samples of the frame-time line (--stats)
//   web.frame_interval_ms the page's animation frames in that race (median)
// With --native-line FILE (the native window's --stats lines of the same
// race), also web.frame_native_ms and web.frame_ratio (web over native).
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { launchPhone, waitFor } = require('./phone');
const { serve } = require('../../app/web/serve');

const root = path.resolve(__dirname, '../..');
let bin = path.join(root, 'build/web/bin'), nativeFile = null;
for (let i = 2; i < process.argv.length; ++i) {
  if (process.argv[i] === '--build') bin = path.resolve(process.argv[++i]);
  else if (process.argv[i] === '--native-lines') nativeFile = process.argv[++i];
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[s.length >> 1] : NaN;
};
const figure = (name, value, unit) => console.log(`${name} ${Number(value.toPrecision(4))} ${unit}`);
// "fps 60.0  cpu 3.21 ms  frame 5.10 ms  draws 73" -> 5.10
const frameOf = (lines) => lines.map((l) => /^fps [\d.]+ +cpu [\d.]+ ms +frame ([\d.]+) ms/.exec(l)).filter(Boolean).map((m) => Number(m[1]));

async function startup(url) {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const phone = await launchPhone();
    try {
      await phone.page.goto(url);
      await waitFor(phone.page, () => window.updraftPage.firstFrameMs !== null, 60000);
      times.push(await phone.page.evaluate(() => window.updraftPage.firstFrameMs));
    } finally {
      await phone.close();
    }
  }
  return median(times);
}

async function race(url) {
  const phone = await launchPhone({ deviceScaleFactor: 1 });
  try {
    await phone.page.addInitScript(() => {
      window.frameTimes = [];
      const each = (t) => {
        window.frameTimes.push(t);
        requestAnimationFrame(each);
      };
      requestAnimationFrame(each);
    });
    await phone.page.goto(url + '?autopilot=aim&races=1&seed=1&stats');
    await waitFor(phone.page, () => window.updraftPage.exitCode !== null, 240000);
    return await phone.page.evaluate(() => {
      const t = window.frameTimes, gaps = [];
      for (let i = 1; i < t.length; ++i) gaps.push(t[i] - t[i - 1]);
      return { lines: window.updraftPage.lines, gaps };
    });
  } finally {
    await phone.close();
  }
}

async function main() {
  let kb = 0;
  for (const name of ['index.html', 'updraft.js', 'updraft.wasm', 'updraft.data']) {
    const raw = fs.readFileSync(path.join(bin, name));
    kb += zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length / 1024;
  }
  figure('web.download_kb', kb, 'KB');

  const server = await serve({ dir: bin, host: '127.0.0.1', port: 0 });
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    figure('web.startup_ms', await startup(url), 'ms');
    const r = await race(url);
    const web = median(frameOf(r.lines));
    figure('web.frame_ms', web, 'ms');
    figure('web.frame_interval_ms', median(r.gaps), 'ms');
    if (nativeFile) {
      const native = median(frameOf(fs.readFileSync(nativeFile, 'utf8').split('\n')));
      figure('web.frame_native_ms', native, 'ms');
      figure('web.frame_ratio', web / native, 'x');
    }
  } finally {
    server.close();
  }
}

main().catch((e) => {
  console.error(`report: ${e && e.stack || e}`);
  process.exit(1);
});
