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
// The profile as saved in the page's storage (null when none reads).
async function savedProfile(page) {
  try {
    return JSON.parse(JSON.parse(await storage(page, 'prefs.json')).PlayerData);
  } catch (e) {
    return null;
  }
}
// The buttons that take a tap now, with their middles in page points.
async function buttons(page) {
  return page.evaluate(() => {
    Module._updraft_publish_buttons();
    const box = Module.canvas.getBoundingClientRect();
    return Module.gameButtons.map((b) => ({
      name: b.name,
      x: box.left + box.width * (b.left + b.right) / 2,
      y: box.top + box.height * (b.top + b.bottom) / 2,
    }));
  });
}
async function tapButton(phone, name) {
  const b = (await buttons(phone.page)).find((x) => x.name === name);
  if (b) await phone.tap(b.x, b.y);
  return !!b;
}

async function loaded(page, url) {
  await page.goto(url);
  await waitFor(page, () => window.updraftPage.firstFrameMs !== null || window.updraftPage.errors.some((e) => /abort/i.test(e)), 60000);
  await waitFor(page, () => !!window.updraftPage.game, 10000);
}

// Flies the race: the finger follows the pilot's advice the page publishes,
// as real touches, until the race is decided. True when the racer flew;
// takes the glide's screenshot into `shots` (unless null).
async function fly(phone, shots) {
  const { page } = phone;
  let down = false, glideShot = false, flew = false;
  const deadline = Date.now() + 180000;
  while (Date.now() < deadline) {
    const now = await page.evaluate(() => ({
      advice: !!Module.fingerAdvice,
      state: window.updraftPage.game && window.updraftPage.game.state,
    }));
    if (now.state === 'Game_Over' || now.state === 'Crash') break;
    if (now.state === 'Flying') flew = true;
    if (now.advice !== down) {
      down = now.advice;
      await (down ? phone.touchStart() : phone.touchEnd());
    }
    if (shots && !glideShot && now.state === 'Flying') {
      glideShot = true;
      setTimeout(() => page.screenshot({ path: path.join(shots, 'glide.png') }).catch(() => {}), 6000);
    }
    await sleep(8);
  }
  if (down) await phone.touchEnd();
  return flew;
}

// The same race in the browser and natively: the page plays a finger script
// into the game (as the window does, one tick a frame) and records the race
// as a scenario; the native simulator replays that scenario and every
// expectation in it (each state change at its tick, result, placing, coins,
// gold, flight time) must hold. Nothing of the page's storage is used: a
// fresh browser with the profile and the script in the module's files.
async function replayNatively(url) {
  const sim = ['build/debug/bin/updraft-sim', 'build/release/bin/updraft-sim'].map((p) => path.join(root, p))
    .find((p) => fs.existsSync(p));
  if (!sim) {
    console.log('ok - # skip the race replayed natively: no native updraft-sim built');
    return;
  }
  const files = {
    // A player who has done the tutorial (the lesson counts real time, which
    // a replay cannot have) and has not been away.
    '/replay/profile/prefs.json': JSON.stringify({
      PlayerData: JSON.stringify({ level: 0, gold: 0, tutorial: true, upgradeData: { speedLevel: 0, boostLevel: 0, offlineEarningLevel: 0 } }),
    }),
    '/replay/script.txt': fs.readFileSync(path.join(root, 'tests/web/replay-finger.txt'), 'utf8'),
  };
  // The race is played one tick a frame, so its pictures are what costs on
  // a slow machine: a small canvas (one device pixel a point, half a pixel
  // drawn) keeps a software rasteriser's frames short. The wait is only a
  // cap for a page that never ends.
  const phone = await launchPhone({ deviceScaleFactor: 1 });
  let recorded = null;
  try {
    await phone.page.addInitScript((f) => { window.updraftFiles = f; }, files);
    await phone.page.goto(url + '?script=/replay/script.txt&record=/replay/race.scenario&frames=2400&data-dir=/replay/profile&pixel-ratio=0.5');
    await waitFor(phone.page, () => window.updraftPage.exitCode !== null, 900000);
    recorded = await phone.page.evaluate(() => {
      try {
        return Module.FS.readFile('/replay/race.scenario', { encoding: 'utf8' });
      } catch (e) {
        return null;
      }
    });
  } finally {
    await phone.close();
  }
  if (!check('the browser records the race as a scenario', !!recorded && /^expect end flight=/m.test(recorded), recorded)) return;
  const file = path.join(options.shots, 'browser-race.scenario');
  fs.writeFileSync(file, recorded);
  const run = require('child_process').spawnSync(sim, ['--scenario', file], { encoding: 'utf8', timeout: 120000 });
  const out = `${run.stdout || ''}${run.stderr || ''}`.trim();
  const ends = (recorded.match(/^expect end .*$/gm) || []).map((l) => l.slice('expect end '.length)).join(' ');
  check(`the race recorded in the browser replays natively to the same end (${ends})`,
    run.status === 0 && /expectations held/.test(out), out.split('\n').slice(-3).join(' | '));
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

    // Races until the gold buys an upgrade (at most three): a tap starts
    // the run, held and lifted touches fly it to its end, the game-over
    // panel's continue goes home, and a tap on the speed upgrade buys it
    // when the gold allows.
    let boughtOne = false;
    for (let race = 1; race <= 3 && !boughtOne; ++race) {
      const label = race === 1 ? '' : ` (race ${race})`;
      const start = await game(page);
      await phone.tap();
      const started = await waitFor(page, () => window.updraftPage.game.state !== 'Home_Waiting', 10000).then(() => true, () => false);
      check('a tap starts the run' + label, started, JSON.stringify(await game(page)));
      const glided = await fly(phone, race === 1 ? options.shots : null);
      check('the racer takes off and glides under held and lifted touches' + label, glided);
      const end = await game(page);
      check(`the race is decided (${end && end.state})${label}`, end && (end.state === 'Game_Over' || end.state === 'Crash'),
        JSON.stringify(end));
      await sleep(2500);  // the panel's coins count up
      if (race === 1) await page.screenshot({ path: path.join(options.shots, 'gameover.png') });
      check('the game-over panel offers to continue' + label, (await buttons(page)).some((b) => b.name === 'Continue'),
        JSON.stringify(await buttons(page)));
      await tapButton(phone, 'Continue');
      const home = await waitFor(page, () => window.updraftPage.game.state === 'Home_Waiting', 10000).then(() => true, () => false);
      check('a tap on continue goes home' + label, home, JSON.stringify(await game(page)));
      const after = await game(page);
      const saved = await savedProfile(page);
      check('the profile is in local storage, whole' + label, !!saved && saved.gold === after.gold && saved.level === after.level,
        JSON.stringify(saved));
      check('the race earned gold' + label, after.gold > start.gold, `${start.gold} -> ${after.gold}`);

      await sleep(500);
      if (race === 1) await page.screenshot({ path: path.join(options.shots, 'home-after-race.png') });
      const speedBefore = saved ? saved.upgradeData.speedLevel : -1;
      await tapButton(phone, 'Speed Upgrade');
      await sleep(800);
      const bought = await savedProfile(page);
      const left = (await game(page)).gold;
      if (left < after.gold) {
        boughtOne = check(`a tap on the speed upgrade buys it for ${after.gold - left} gold and saves the buy`,
          !!bought && bought.upgradeData.speedLevel === speedBefore + 1 && bought.gold === left, JSON.stringify(bought));
        await page.screenshot({ path: path.join(options.shots, 'home-after-buy.png') });
      } else {
        check(`${after.gold} gold buys no speed upgrade, and nothing changes`,
          !!bought && bought.upgradeData.speedLevel === speedBefore && bought.gold === after.gold, JSON.stringify(bought));
      }
    }
    check('the gold of at most three races bought an upgrade', boughtOne);

    // A reload keeps the profile.
    const kept = await savedProfile(page);
    await loaded(page, url);
    const reloaded = await game(page);
    const reloadedProfile = await savedProfile(page);
    check('a reload keeps the profile', reloaded.gold === kept.gold && reloaded.level === kept.level &&
      reloadedProfile && reloadedProfile.upgradeData.speedLevel === kept.upgradeData.speedLevel,
      `${JSON.stringify(kept)} then ${JSON.stringify(reloaded)}`);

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

    // A damaged entry is kept aside and the game starts from the last good
    // copy. The entry is damaged before the page's script runs: the game
    // running now would save over it when it is left (leaving pauses it).
    const bad = '{"PlayerData": "{\\"gold\\": 5';
    await page.addInitScript((b) => {
      if (location.hash === '#damaged') localStorage.setItem('updraft/prefs.json', b);
    }, bad);
    await page.goto('about:blank');
    await loaded(page, url + '#damaged');
    const recovered = await game(page);
    check('a damaged entry is kept aside as prefs.json.corrupt', (await storage(page, 'prefs.json.corrupt')) === bad);
    check('the game starts from the last good copy', !!recovered && recovered.state === 'Home_Waiting' && recovered.gold >= before.gold,
      JSON.stringify(recovered));
    check('the page raised no script errors', consoleErrors.length === 0, consoleErrors.slice(0, 3).join(' | '));
    await replayNatively(url);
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
