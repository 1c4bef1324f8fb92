// The screen wake lock as the page sees it: requests and releases observed through a spy
// on navigator.wakeLock.request, the window hidden and shown again, thirty idle minutes
// on Playwright's clock, the setting, and a browser without the facility.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

// Each request hands back a lock of its own; the log says what happened to which.
// `window.__hide(true)` plays the window hidden: the browser lets every lock go then.
const SPY = `(() => {
  const log = window.__wake = [];
  const held = [];
  let n = 0;
  let hidden = false;
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => hidden ? 'hidden' : 'visible' });
  const lock = () => {
    const s = new EventTarget();
    s.id = ++n;
    s.type = 'screen';
    s.released = false;
    s.release = () => {
      if (!s.released) { s.released = true; log.push('release ' + s.id); s.dispatchEvent(new Event('release')); }
      return Promise.resolve();
    };
    held.push(s);
    return s;
  };
  Object.defineProperty(navigator, 'wakeLock', { configurable: true, value: {
    request: type => { log.push('request ' + type); return Promise.resolve(lock()); } } });
  window.__hide = on => {
    hidden = on;
    if (on) for (const s of held) if (!s.released) { s.released = true; log.push('lost ' + s.id); s.dispatchEvent(new Event('release')); }
    document.dispatchEvent(new Event('visibilitychange'));
  };
})();`;
const NONE = `Object.defineProperty(Navigator.prototype, 'wakeLock', { configurable: true, get: () => undefined });
  delete Navigator.prototype.wakeLock;`;

async function open(ctx, hash, stored, init) {
  const o = h.storedState(stored);
  o.init = (init || SPY) + o.init;
  o.time = k.T0;
  const page = await h.openPage(ctx, hash, o);
  await page.waitForSelector('#app > *');
  return page;
}

const log = page => page.evaluate(() => window.__wake);
const shows = page => page.textContent('#wakeState');

test('the panel holds the screen during a bout, again when shown, and lets go after 30 idle minutes', async () => {
  const ctx = await h.newContext(browser);
  const page = await open(ctx, '', k.paired());
  await page.clock.runFor(100);
  assert.deepEqual(await log(page), ['request screen']);
  // hidden: the browser lets it go; shown again: asked again at once
  await page.evaluate(() => window.__hide(true));
  await page.clock.runFor(3000);
  assert.deepEqual(await log(page), ['request screen', 'lost 1']);
  await page.evaluate(() => window.__hide(false));
  await page.clock.runFor(100);
  assert.deepEqual(await log(page), ['request screen', 'lost 1', 'request screen']);
  // 20 idle minutes, then the clock runs its 2 minutes out: the idle time counts from there,
  // 29 minutes held, past 30 let go
  await page.clock.runFor(20 * 60 * 1000);
  await k.press(page, 'go');
  await page.clock.runFor(2 * 60 * 1000);
  assert.equal(await k.clockText(page), '0:00');
  await page.clock.runFor(29 * 60 * 1000);
  assert.equal((await log(page)).length, 3);
  await page.clock.runFor(61 * 1000 + 1000);
  assert.deepEqual((await log(page)).slice(3), ['release 2']);
  await page.click('[data-go=nastroyki]');
  assert.match(await shows(page), /^Сейчас экран может гаснуть/);
  // an action is something happening: held again
  await page.click('[data-go=pult]');
  await k.sc(page, 'a', 'yu');
  await page.clock.runFor(1100);
  assert.deepEqual((await log(page)).slice(4), ['request screen']);
  await page.click('[data-go=nastroyki]');
  assert.equal(await shows(page), 'Сейчас экран этого окна не гаснет.');
  // switched off on the settings screen: let go, and asked for no more
  await page.uncheck('#wakeOn');
  assert.deepEqual((await log(page)).slice(5), ['release 3']);
  assert.equal((await k.state(page)).wake, false);
  await page.clock.runFor(5000);
  assert.equal((await log(page)).length, 6);
  assert.equal(await shows(page), 'Выключено: экран гаснет, как задано в Windows.');
  await page.check('#wakeOn');
  await page.clock.runFor(100);
  assert.deepEqual((await log(page)).slice(6), ['request screen']);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('a board holds the screen while open, a panel with no bout does not; no wake lock changes nothing', async () => {
  const ctx = await h.newContext(browser);
  const tablo = await open(ctx, 'tablo-zerkalo', k.paired({}, { ath: [], cats: [], bout: k.boutRec({}) }));
  await tablo.clock.runFor(100);
  assert.deepEqual(await log(tablo), ['request screen']);
  await tablo.clock.runFor(30 * 60 * 1000 + 2000);
  assert.deepEqual(await log(tablo), ['request screen', 'release 1']);
  await ctx.close();

  const ctx2 = await h.newContext(browser);
  const idle = await open(ctx2, '', { dur: 120, ath: [], cats: [], no: 1, seq: 1, bout: k.boutRec({}) });
  await idle.clock.runFor(3000);
  assert.deepEqual(await log(idle), []);
  await k.press(idle, 'go');
  await idle.clock.runFor(1100);
  assert.deepEqual(await log(idle), ['request screen']);
  await ctx2.close();

  const ctx3 = await h.newContext(browser);
  const none = await open(ctx3, 'nastroyki', k.paired(), NONE);
  await none.clock.runFor(3000);
  assert.equal(await none.evaluate(() => 'wakeLock' in navigator), false);
  assert.equal(await shows(none), 'Этот браузер не умеет держать экран включённым — сон экрана задаётся в настройках Windows.');
  await none.click('[data-go=pult]');
  await k.press(none, 'go');
  await none.clock.runFor(2000);
  assert.notEqual(await k.clockText(none), '2:00');
  assert.deepEqual(none.errors || [], []);
  await ctx3.close();
});
