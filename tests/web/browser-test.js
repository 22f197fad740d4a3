#!/usr/bin/env node
// The browser build played as a person plays it on a phone: Debian's
// Chromium, headless, in a phone's profile (390x844 points, pixel ratio 3,
// touch, mobile), driven by real touch events through the DevTools
// protocol. It serves build/web/bin on a loopback port of its own.
//
//   node tests/web/browser-test.js [--build DIR] [--shots DIR]
//
// One line per check ("ok - ..." or "not ok - ..."), then the closing line
// "browser: N passed, N failed". Screenshots of the home screen, the glide
// and the game-over panel go into --shots (default build/web/shots).
'use strict';
const fs = require('fs');
const path = require('path');
const { launchPhone, waitFor, sleep } = require('./phone');
const { serve } = require('../../app/web/serve');

const root = path.resolve(__dirname, '../..');
const options = { build: path.join(root, 'build/web/bin'), shots: path.join(root, 'build/web/shots') };
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a === '--build') options.build = path.resolve(process.argv[++i]);
  else if (a === '--shots') options.shots = path.resolve(process.argv[++i]);
  else {
    console.error(`browser-test: unknown option ${a}`);
    process.exit(2);
  }
}

let passed = 0, failed = 0;
function check(what, ok, detail) {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok' : 'not ok'} - ${what}${!ok && detail !== undefined ? ` (${detail})` : ''}`);
  return ok;
}

const game = (page) => page.evaluate(() => window.updraftPage.game);
const stateIs = (page, names) =>
  page.evaluate((n) => !!window.updraftPage.game && n.includes(window.updraftPage.game.state), names);
const storage = (page, name) => page.evaluate((key) => localStorage.getItem(key), 'updraft/' + name);

async function loaded(page, url) {
  await page.goto(url);
  await waitFor(page, () => window.updraftPage.firstFrameMs !== null || window.updraftPage.errors.some((e) => /abort/i.test(e)), 60000);
  await waitFor(page, () => !!window.updraftPage.game, 10000);
}

// Flies the race: the finger follows the pilot's advice the page publishes,
// as real touches, until the race is decided. Takes the glide's screenshot.
async function fly(phone, shots) {
  const { page } = phone;
  let down = false, glideShot = false;
  const deadline = Date.now() + 180000;
  while (Date.now() < deadline) {
    const now = await page.evaluate(() => ({
      advice: !!Module.fingerAdvice,
      state: window.updraftPage.game && window.updraftPage.game.state,
    }));
    if (now.state === 'Game_Over' || now.state === 'Crash') break;
    if (now.advice !== down) {
      down = now.advice;
      await (down ? phone.touchStart() : phone.touchEnd());
    }
    if (!glideShot && now.state === 'Flying') {
      glideShot = true;
      setTimeout(() => page.screenshot({ path: path.join(shots, 'glide.png') }).catch(() => {}), 2500);
    }
    await sleep(8);
  }
  if (down) await phone.touchEnd();
  return glideShot;
}

async function main() {
  fs.mkdirSync(options.shots, { recursive: true });
  const server = await serve({ dir: options.build, host: '127.0.0.1', port: 0 });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const phone = await launchPhone();
  const { page } = phone;
  const consoleErrors = [];
  page.on('pageerror', (e) => consoleErrors.push(String(e && e.stack || e)));
  try {
    // The home screen: the page loads, draws, and the race waits for a tap.
    await loaded(page, url + '?finger-hint=aim');
    const first = await page.evaluate(() => window.updraftPage.firstFrameMs);
    check('the page draws its first frame', first !== null, JSON.stringify(await page.evaluate(() => window.updraftPage.errors.slice(-5))));
    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, devicePixelRatio]);
    check('the canvas fills the portrait screen at the capped pixel ratio (2 of 3)', canvas[0] === 780 && canvas[1] === 1688, canvas.join('x'));
    check('the home screen waits for a tap', await stateIs(page, ['Home_Waiting']), JSON.stringify(await game(page)));
    await page.screenshot({ path: path.join(options.shots, 'home.png') });
    const before = await game(page);

    // A tap starts the run; held and lifted touches fly the race to its end.
    await phone.tap();
    const started = await waitFor(page, () => window.updraftPage.game.state !== 'Home_Waiting', 10000).then(() => true, () => false);
    check('a tap starts the run', started, JSON.stringify(await game(page)));
    const glided = await fly(phone, options.shots);
    check('the racer takes off and glides under held and lifted touches', glided);
    const end = await game(page);
    check(`the race is decided (${end && end.state})`, end && (end.state === 'Game_Over' || end.state === 'Crash'), JSON.stringify(end));
    await sleep(1500);
    await page.screenshot({ path: path.join(options.shots, 'gameover.png') });

    // The race's result is saved whole in the page's storage and a reload keeps it.
    const after = await game(page);
    const saved = await storage(page, 'prefs.json');
    let savedProfile = null;
    try {
      savedProfile = JSON.parse(JSON.parse(saved).PlayerData);
    } catch (e) {
      savedProfile = null;
    }
    check('the profile is in local storage, whole', !!savedProfile && savedProfile.gold === after.gold && savedProfile.level === after.level,
      saved && saved.slice(0, 200));
    check('the race earned gold', after.gold > before.gold, `${before.gold} -> ${after.gold}`);
    await loaded(page, url);
    const reloaded = await game(page);
    check('a reload keeps the profile', reloaded.gold === after.gold && reloaded.level === after.level,
      `${JSON.stringify(after)} then ${JSON.stringify(reloaded)}`);

    // A hidden tab pauses the game: no tick runs until it is shown again.
    const hide = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await hide(true);
    await sleep(100);
    const hiddenAt = await page.evaluate(() => Module.gameTick);
    await sleep(700);
    const stillAt = await page.evaluate(() => Module.gameTick);
    await hide(false);
    await sleep(500);
    const shownAt = await page.evaluate(() => Module.gameTick);
    check('a hidden tab pauses the game and showing it resumes', stillAt === hiddenAt && shownAt > stillAt,
      `${hiddenAt} ${stillAt} ${shownAt}`);

    // A damaged entry is kept aside and the game starts from the last good copy.
    const bad = '{"PlayerData": "{\\"gold\\": 5';
    await page.evaluate((b) => localStorage.setItem('updraft/prefs.json', b), bad);
    await loaded(page, url);
    const recovered = await game(page);
    check('a damaged entry is kept aside as prefs.json.corrupt', (await storage(page, 'prefs.json.corrupt')) === bad);
    check('the game starts from the last good copy', !!recovered && recovered.state === 'Home_Waiting' && recovered.gold >= before.gold,
      JSON.stringify(recovered));
    check('the page raised no script errors', consoleErrors.length === 0, consoleErrors.slice(0, 3).join(' | '));
  } catch (e) {
    check('the browser test ran to its end', false, e && e.stack || e);
  } finally {
    await phone.close();
    server.close();
  }
  console.log(`browser: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main();
