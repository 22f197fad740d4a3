// A phone in Debian's Chromium: a headless browser with a phone's screen
// (390x844 points at pixel ratio 3, touch, mobile by default) and a finger
// that sends real touch events through the DevTools protocol, so the page
// sees what a touch screen sends.
'use strict';
const { chromium } = require('playwright-core');

const CHROMIUM = process.env.UPDRAFT_CHROMIUM || '/usr/bin/chromium';

async function launchPhone(options = {}) {
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required', ...(options.args || [])],
  });
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: options.deviceScaleFactor || 3,
    hasTouch: true,
    isMobile: true,
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  // The middle of the lower screen: clear of the buttons of the home screen's top.
  const at = { x: 195, y: 600 };
  const phone = {
    browser, context, page, cdp,
    touchStart: (x = at.x, y = at.y) =>
      cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] }),
    touchEnd: () => cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
    async tap(x = at.x, y = at.y) {
      await phone.touchStart(x, y);
      await sleep(60);
      await phone.touchEnd();
    },
    close: () => browser.close(),
  };
  return phone;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Waits until `fn` is true in the page; rejects after `timeoutMs`.
function waitFor(page, fn, timeoutMs, arg) {
  return page.waitForFunction(fn, arg, { timeout: timeoutMs, polling: 50 });
}

module.exports = { launchPhone, sleep, waitFor, CHROMIUM };
