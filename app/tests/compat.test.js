// What the last browsers of Windows 7 (Chrome 109, Firefox ESR 115) run differently, run
// here: the page without scheduler.postTask, and the category centred without
// justify-content: safe center (tools/compat-check.js keeps newer features out).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

// No scheduler, and a paint observer that never reports: the page's timer fallbacks run.
const OLD = `Object.defineProperty(window, 'scheduler', { value: undefined, configurable: true });
  window.PerformanceObserver = class { observe() {} disconnect() {} };
  const add = DOMTokenList.prototype.add;
  DOMTokenList.prototype.add = function (...names) {
    if (names.includes('cold')) window.__wasCold = true;
    return add.apply(this, names);
  };`;

test('without scheduler.postTask a save reaches storage and the note card is drawn after a cold start', async () => {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, '', { init: OLD });
  await page.waitForSelector('#app > *');
  assert.equal(await page.evaluate(() => typeof scheduler), 'undefined');
  // The fallback's second may be over before a loaded machine gets here: the class was set.
  assert.equal(await page.evaluate(() => window.__wasCold === true), true);
  await page.waitForFunction(() => !document.documentElement.classList.contains('cold'));
  await k.sc(page, 'a', 'wa');
  await k.sc(page, 'b', 'yu');
  const rec = await h.stored(page);
  assert.deepEqual([rec.bout.sc.a.wa, rec.bout.sc.b.yu], [1, 1]);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('the scoreboard centres a category in its column, at a television and a laptop size', async () => {
  const catTitle = 'До 13 лет, М, до 34 кг';
  const st = k.paired({}, { cats: [{ id: 'm42', title: catTitle, n: 2 }],
    ath: [k.athlete('a1', 'Иванов Иван', { catTitle }), k.athlete('a2', 'Петров Пётр', { catTitle })] });
  for (const [w, hh] of [[1920, 1080], [1366, 768]]) {
    const ctx = await h.newContext(browser, { viewport: { width: w, height: hh } });
    const page = await k.open(ctx, 'tablo', st);
    const gaps = await page.$eval('.heads .cn', el => {
      const r = el.getBoundingClientRect();
      const pad = parseFloat(getComputedStyle(el).paddingRight);
      const kids = [...el.children].map(c => c.getBoundingClientRect());
      return [kids[0].left - r.left, r.right - pad - kids[kids.length - 1].right, el.children.length];
    });
    assert.equal(gaps[2], 3, 'sex, hyphen, weight');
    assert.ok(gaps[0] > 20 && Math.abs(gaps[0] - gaps[1]) < 1.5, `${w}×${hh}: ${gaps}`);
    await h.screenshot(page, `tablo-category-${w}x${hh}`);
    await ctx.close();
  }
});
