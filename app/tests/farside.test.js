// The board for the far side of the mat (#tablo-zerkalo): blue on top, white below,
// everything else as on the board, open beside it and following the panel.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');
const { AUDIO_SPY, openStub } = require('./spies');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

// The bands top to bottom as drawn, with their names and points.
const bands = page => page.evaluate(() => [...document.querySelectorAll('.trow')]
  .sort((x, y) => x.getBoundingClientRect().top - y.getBoundingClientRect().top)
  .map(e => [e.classList[1], [...e.querySelectorAll('.who h2 span')].map(s => s.textContent).join(' '),
    [...e.querySelectorAll('.pts b')].map(b => b.textContent).join('')]));

test('the far-side board shows blue on top beside the board, both live from the panel', async () => {
  const ctx = await h.newContext(browser, { viewport: { width: 1366, height: 768 } });
  const seed = h.storedState(k.paired());
  const pult = await h.openPage(ctx, '', seed);
  const near = await h.openPage(ctx, 'tablo', { init: AUDIO_SPY + seed.init });
  const far = await h.openPage(ctx, 'tablo-zerkalo', { init: AUDIO_SPY + seed.init });
  for (const p of [near, far]) await p.waitForSelector('main.tb');
  assert.deepEqual(await bands(near), [['a', 'Иванов Иван', '000'], ['b', 'Петров Пётр', '000']]);
  assert.deepEqual(await bands(far), [['b', 'Петров Пётр', '000'], ['a', 'Иванов Иван', '000']]);
  assert.deepEqual(await far.evaluate(() => [document.body.className, !!document.querySelector('.flo [data-act=snd]'),
    document.querySelector('.heads .cn').textContent]), ['full', true, 'Юноши 42 кг']);
  // a click in each board lets its audio in, for the end signal below
  for (const p of [near, far]) {
    await p.mouse.click(600, 300);
    await p.waitForFunction(() => AC && AC.state === 'running');
  }
  // keys on a board do nothing: Space there does not start the clock
  await far.keyboard.press('Space');
  await far.keyboard.press('KeyW');
  await pult.bringToFront();
  await k.sc(pult, 'b', 'wa');
  await far.waitForFunction(() => document.querySelector('.trow.b .pts').textContent === '010');
  assert.equal((await k.bout(pult)).time.run, false);
  assert.deepEqual((await bands(far))[0], ['b', 'Петров Пётр', '010']);
  assert.equal(await far.$eval('.trow.b', e => e.className), 'trow b lead');
  await h.screenshot(far, 'farside-1366');
  await h.screenshot(near, 'farside-near-1366');
  // the decision: the banner and one end signal in each board
  await k.press(pult, 'clean', 'b');
  for (const p of [near, far]) {
    await p.waitForSelector('.winb');
    await p.waitForFunction(() => window.__voices().length === 2);
    assert.equal(await p.$eval('.winb', e => e.textContent), 'Петров ПётрIppon — победа');
  }
  // a window switched from one board to the other draws the other at once
  await far.evaluate(() => { location.hash = 'tablo'; });
  await far.waitForFunction(() => !document.querySelector('main.tb.far'));
  assert.deepEqual((await bands(far)).map(b => b[0]), ['a', 'b']);
  assert.deepEqual([pult.errors, near.errors, far.errors], [undefined, undefined, undefined]);
  await ctx.close();
});

test('the panel opens each board in its own named window', async () => {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, '', { init: openStub('fake') });
  assert.deepEqual(await page.$$eval('.pulthead [data-act^=openTablo]', els => els.map(e => e.textContent)),
    ['Табло в новом окне', 'Табло с другой стороны']);
  await page.click('[data-act=openTabloFar]');
  await page.click('[data-act=openTablo]');
  const path = new URL(h.PAGE_URL).pathname;
  assert.deepEqual(await page.evaluate(() => window.__opened.map(x => [x.url, x.name])),
    [[path + '#tablo-zerkalo', 'veltor-tablo-zerkalo-judo'], [path + '#tablo', 'veltor-tablo-judo']]);
  await ctx.close();
  // real windows: both at once, each once
  const ctx2 = await h.newContext(browser);
  const pult = await h.openPage(ctx2, '');
  const [farWin] = await Promise.all([pult.waitForEvent('popup'), pult.click('[data-act=openTabloFar]')]);
  const [nearWin] = await Promise.all([pult.waitForEvent('popup'), pult.click('[data-act=openTablo]')]);
  await farWin.waitForSelector('main.tb.far');
  await nearWin.waitForSelector('main.tb');
  await pult.click('[data-act=openTabloFar]');
  await pult.waitForTimeout(300);
  assert.equal(ctx2.pages().length, 3);
  assert.equal(await farWin.evaluate(() => window.name), 'veltor-tablo-zerkalo-judo');
  await ctx2.close();
});
