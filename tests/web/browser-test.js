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
// Every wait is generous: a small, busy machine runs the page on a software
// rasteriser at a few frames a second. Nothing here passes or fails on time.
const LOAD_MS = 300000, STEP_MS = 120000, RACE_MS = 900000;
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

// The page's analytics queue (its file in the module's memory), or null.
const pageQueue = (page) => page.evaluate(() => {
  try {
    return Module.FS.readFile('/home/web_user/.local/share/updraft/analytics-queue.jsonl', { encoding: 'utf8' });
  } catch (e) {
    return null;
  }
});
const queuedIds = (text) => (text || '').split('\n').map((line) => {
  try {
    return JSON.parse(line).id;
  } catch (e) {
    return null;
  }
}).filter(Boolean);

async function loaded(page, url) {
  await page.goto(url, { timeout: LOAD_MS });
  await waitFor(page, () => window.updraftPage.firstFrameMs !== null || window.updraftPage.errors.some((e) => /abort/i.test(e)), LOAD_MS);
  await waitFor(page, () => !!window.updraftPage.game, STEP_MS);
}

// Flies the race: the finger follows the pilot's advice the page publishes,
// as real touches, until the race is decided. True when the racer flew;
// takes the glide's screenshot into `shots` (unless null).
async function fly(phone, shots) {
  const { page } = phone;
  let down = false, glideShot = false, flew = false;
  const deadline = Date.now() + RACE_MS;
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
  // drawn) keeps a software rasteriser's frames short. The wait ends as soon
  // as the race is written (its end decided), not at the last of the frames.
  const phone = await launchPhone({ deviceScaleFactor: 1 });
  const read = () => phone.page.evaluate(() => {
    try {
      return Module.FS.readFile('/replay/race.scenario', { encoding: 'utf8' });
    } catch (e) {
      return null;
    }
  });
  const written = (text) => !!text && /^expect end flight=/m.test(text);
  let recorded = null;
  try {
    await phone.page.addInitScript((f) => { window.updraftFiles = f; }, files);
    await phone.page.goto(url + '?script=/replay/script.txt&record=/replay/race.scenario&frames=6000&data-dir=/replay/profile&pixel-ratio=0.5',
      { timeout: LOAD_MS });
    // However slow the machine, the game's ticks must keep coming; it fails
    // only when they stop.
    let lastTick = -1, lastMove = Date.now();
    for (;;) {
      recorded = await read();
      const now = await phone.page.evaluate(() => ({ exited: window.updraftPage.exitCode !== null, tick: Module.gameTick }));
      if (written(recorded) || now.exited) break;
      if (now.tick !== lastTick) {
        lastTick = now.tick;
        lastMove = Date.now();
      } else if (Date.now() - lastMove > STEP_MS) {
        throw new Error(`the replay page stopped at tick ${now.tick}`);
      }
      await sleep(500);
    }
  } finally {
    await phone.close();
  }
  if (!check('the browser records the race as a scenario', written(recorded), recorded)) return;
  const file = path.join(options.shots, 'browser-race.scenario');
  fs.writeFileSync(file, recorded);
  const run = require('child_process').spawnSync(sim, ['--scenario', file], { encoding: 'utf8', timeout: 600000 });
  const out = `${run.stdout || ''}${run.stderr || ''}`.trim();
  const ends = (recorded.match(/^expect end .*$/gm) || []).map((l) => l.slice('expect end '.length)).join(' ');
  check(`the race recorded in the browser replays natively to the same end (${ends})`,
    run.status === 0 && /expectations held/.test(out), out.split('\n').slice(-3).join(' | '));
}

async function main() {
  fs.mkdirSync(options.shots, { recursive: true });
  const upgrades = JSON.parse(fs.readFileSync(path.join(root, 'assets/Settings/Upgrade Settings.json'), 'utf8')).data.data;
  const server = await serve({ dir: options.build, host: '127.0.0.1', port: 0 });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const phone = await launchPhone();
  const { page } = phone;
  const consoleErrors = [];
  page.on('pageerror', (e) => consoleErrors.push(String(e && e.stack || e)));
  // The wall clock the game reads can be moved ahead (window.clockAhead, in
  // ms), as a phone's clock moves while the game is away.
  // The page's animation frames can be held back (window.framesHeld) and
  // let go (window.releaseFrames()), as a browser holds them from a hidden tab.
  await page.addInitScript(() => {
    const realNow = Date.now.bind(Date);
    window.clockAhead = 0;
    Date.now = () => realNow() + window.clockAhead;
    const realFrame = window.requestAnimationFrame.bind(window);
    window.framesHeld = false;
    window.heldFrames = [];
    window.requestAnimationFrame = (f) => (window.framesHeld ? (window.heldFrames.push(f), 0) : realFrame(f));
    window.releaseFrames = () => {
      window.framesHeld = false;
      window.heldFrames.splice(0).forEach((f) => realFrame(f));
    };
  });
  // The analytics endpoint: its first batch is refused, later ones are
  // acknowledged whole.
  const collector = { posts: [], events: new Map() };
  await page.route('**/collect', async (route) => {
    const request = route.request();
    let batch = null;
    try {
      batch = JSON.parse(request.postData() || '');
    } catch (e) {
      batch = null;
    }
    collector.posts.push({ method: request.method(), type: request.headers()['content-type'], batch });
    if (collector.posts.length === 1 || !batch || !Array.isArray(batch.events)) {
      await route.fulfill({ status: 503, contentType: 'application/json', body: '{}' });
      return;
    }
    for (const e of batch.events) collector.events.set(e.id, e.event);
    await route.fulfill({ status: 200, contentType: 'application/json',
      body: JSON.stringify({ acknowledged: batch.events.map((e) => e.id) }) });
  });
  try {
    // The home screen: the page loads, draws, and the race waits for a tap.
    await loaded(page, url + '?finger-hint=aim&analytics=' + encodeURIComponent(url + 'collect'));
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
    let boughtOne = false, racesFlown = 0;
    for (let race = 1; race <= 3 && !boughtOne; ++race, ++racesFlown) {
      const label = race === 1 ? '' : ` (race ${race})`;
      const start = await game(page);
      await phone.tap();
      const started = await waitFor(page, () => window.updraftPage.game.state !== 'Home_Waiting', STEP_MS).then(() => true, () => false);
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
      const home = await waitFor(page, () => window.updraftPage.game.state === 'Home_Waiting', STEP_MS).then(() => true, () => false);
      check('a tap on continue goes home' + label, home, JSON.stringify(await game(page)));
      const after = await game(page);
      const saved = await savedProfile(page);
      check('the profile is in local storage, whole' + label, !!saved && saved.gold === after.gold && saved.level === after.level,
        JSON.stringify(saved));
      check('the race earned gold' + label, after.gold > start.gold, `${start.gold} -> ${after.gold}`);

      await sleep(500);
      if (race === 1) await page.screenshot({ path: path.join(options.shots, 'home-after-race.png') });
      const speedBefore = saved ? saved.upgradeData.speedLevel : -1;
      const next = upgrades.speed[speedBefore + 1];
      const affordable = !!next && after.gold >= next.cost;
      await tapButton(phone, 'Speed Upgrade');
      if (affordable) {
        await waitFor(page, (level) => {
          try {
            return JSON.parse(JSON.parse(localStorage.getItem('updraft/prefs.json')).PlayerData).upgradeData.speedLevel > level;
          } catch (e) {
            return false;
          }
        }, STEP_MS, speedBefore).catch(() => {});
      } else {
        await sleep(1000);
      }
      const bought = await savedProfile(page);
      const left = (await game(page)).gold;
      if (affordable) {
        boughtOne = check(`a tap on the speed upgrade buys it for ${next.cost} gold and saves the buy`,
          !!bought && bought.upgradeData.speedLevel === speedBefore + 1 && left === after.gold - next.cost && bought.gold === left,
          `${after.gold} -> ${left}: ${JSON.stringify(bought)}`);
        await sleep(500);
        await page.screenshot({ path: path.join(options.shots, 'home-after-buy.png') });
      } else {
        check(`${after.gold} gold buys no speed upgrade, and nothing changes`,
          !!bought && bought.upgradeData.speedLevel === speedBefore && bought.gold === after.gold, JSON.stringify(bought));
      }
    }
    check('the gold of at most three races bought an upgrade', boughtOne);

    // Analytics went out through fetch: each race's start and end arrived as
    // JSON batches, the refused first batch was sent again, and every event
    // the endpoint acknowledged left the page's queue.
    const progression = () => [...collector.events.values()].filter((e) => e.type === 'progression');
    const counted = (status) => progression().filter((e) => status.includes(e.status)).length;
    const refusedIds = () => (collector.posts[0] && collector.posts[0].batch ? collector.posts[0].batch.events.map((e) => e.id) : []);
    for (const until = Date.now() + STEP_MS; Date.now() < until;) {
      if (counted(['complete', 'fail']) >= racesFlown && refusedIds().every((id) => collector.events.has(id))) break;
      await sleep(200);
    }
    const starts = counted(['start']), ends = counted(['complete', 'fail']);
    check(`analytics reach the endpoint by fetch: ${collector.posts.length} posts, ${starts} race starts, ${ends} race ends`,
      collector.posts.length >= 2 && collector.posts.every((p) => p.method === 'POST' && /^application\/json/.test(p.type || '')) &&
        starts === racesFlown && ends === racesFlown,
      JSON.stringify(collector.posts.slice(0, 3)));
    const refused = refusedIds();
    check('the refused batch was sent again and acknowledged', refused.length > 0 && refused.every((id) => collector.events.has(id)),
      JSON.stringify(refused));
    const queued = await pageQueue(page);
    const stillQueued = queued === null ? [] : [...collector.events.keys()].filter((id) => queued.includes(id));
    check('the acknowledged events left the page\'s queue', queued !== null && stillQueued.length === 0,
      queued === null ? 'no queue file' : `${stillQueued.length} still queued`);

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
    const tick = () => page.evaluate(() => Module.gameTick);
    const ticked = (after) => waitFor(page, (t) => Module.gameTick > t, STEP_MS, after).then(() => true, () => false);
    await ticked(await tick());
    await hide(true);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const hiddenAt = await tick();
    await page.evaluate(() => new Promise((done) => {
      let frames = 0;
      const each = () => (++frames < 10 ? requestAnimationFrame(each) : done());
      requestAnimationFrame(each);
    }));
    const stillAt = await tick();
    await hide(false);
    const resumed = await ticked(stillAt);
    check('a hidden tab pauses the game and showing it resumes', stillAt === hiddenAt && resumed,
      `${hiddenAt} ${stillAt} ${await tick()}`);

    // Hiding is leaving. A browser sends a hidden tab no animation frames,
    // so the game stores the time of leaving (and saves) as the tab goes,
    // not on its next frame; coming back two hours later by the clock offers
    // that time's gold. Here the page's frames are held back while hidden,
    // as a browser does.
    const departure = async () => {
      try {
        const text = JSON.parse(JSON.parse(await storage(page, 'prefs.json')).Offline_Date).disconnectDateJson;
        return Date.parse(text.slice(0, 23) + 'Z');
      } catch (e) {
        return NaN;
      }
    };
    const goldAway = (await game(page)).gold;
    await sleep(1500);  // the stored time must be that of leaving, not of the last save
    const holdFrames = () => page.evaluate(() => new Promise((parked) => {
      window.framesHeld = true;
      const wait = () => (window.heldFrames.length > 0 ? parked() : setTimeout(wait, 5));
      wait();
    }));
    await holdFrames();
    const tickHeld = await tick();
    const leftAt = await page.evaluate(() => {
      const at = Date.now();
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
      return at;
    });
    const stored = await departure();
    check('hiding the tab stores the time of leaving at once, with no frame run',
      Math.abs(stored - leftAt) < 1000 && (await tick()) === tickHeld, `${stored} vs ${leftAt}`);
    const awaySeconds = 2 * 3600;
    await page.evaluate((ms) => { window.clockAhead = ms; }, awaySeconds * 1000);
    await hide(false);
    await page.evaluate(() => window.releaseFrames());
    const row = upgrades.offlineEarning[(await savedProfile(page)).upgradeData.offlineEarningLevel];
    const owed = Math.floor(row.goldPerMinute / 60 * Math.min(row.maxSecondsTime, awaySeconds));
    const offered = await waitFor(page, () => {
      Module._updraft_publish_buttons();
      return Module.gameButtons.some((b) => b.name === 'Collect');
    }, STEP_MS).then(() => true, () => false);
    await sleep(1000);  // the panel settles
    await page.screenshot({ path: path.join(options.shots, 'offline-earning.png') });
    const collected = offered && await tapButton(phone, 'Collect');
    if (collected) await waitFor(page, (g) => window.updraftPage.game.gold > g, STEP_MS, goldAway).catch(() => {});
    const goldBack = (await game(page)).gold;
    const savedBack = await savedProfile(page);
    check(`two hours away by the clock pay ${owed} gold on a tap of collect`,
      collected && goldBack === goldAway + owed && !!savedBack && savedBack.gold === goldBack,
      `collect ${collected ? 'tapped' : 'not offered'}: ${goldAway} -> ${goldBack}`);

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

    // Events not yet sent outlive a reload: a race started on a page with
    // no endpoint queues its start, the page's storage keeps the queue, and
    // the page opened again with an endpoint sends it.
    await phone.tap();
    const pending = await waitFor(page, () => {
      try {
        return /"start"/.test(Module.FS.readFile('/home/web_user/.local/share/updraft/analytics-queue.jsonl', { encoding: 'utf8' }));
      } catch (e) {
        return false;
      }
    }, STEP_MS).then(() => true, () => false);
    const pendingIds = queuedIds(await pageQueue(page));
    const keptIds = queuedIds(await storage(page, 'analytics-queue.jsonl'));
    check(`the events a page has not sent are kept in its storage (${pendingIds.length} queued)`,
      pending && pendingIds.length > 0 && pendingIds.every((id) => keptIds.includes(id)), JSON.stringify(keptIds));
    await loaded(page, url + '?analytics=' + encodeURIComponent(url + 'collect'));
    for (const until = Date.now() + STEP_MS; Date.now() < until && !pendingIds.every((id) => collector.events.has(id));) await sleep(200);
    check('the page opened again sends them', pendingIds.length > 0 && pendingIds.every((id) => collector.events.has(id)),
      `${pendingIds.filter((id) => !collector.events.has(id)).length} of ${pendingIds.length} not arrived`);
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
