// The page tests run in Chromium's headless shell; what they measure of the screens holds for
// the browser only while both lay them out alike. Every element's box on each screen, with
// long names and scores, at a laptop's and a small window's size, in both.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');

let shell, full;
before(async () => { [shell, full] = await Promise.all([h.launch(), h.launch({ full: true })]); });
after(async () => { await Promise.all([shell.close(), full.close()]); });

const STATE = k.paired({ sc: { a: { wa: 1, pen: 2 }, b: { yu: 3 } }, note: 'травма' }, {
  ath: [k.athlete('a1', 'Ахмедов-Задунайский Рустам Петрович', { club: 'Самбо-70 «Юность»' }),
    k.athlete('a2', 'Петров Пётр', { kg: 41.5, club: 'Динамо Ёлкино' })],
});

async function boxes(browser, hash, w, hh) {
  const ctx = await h.newContext(browser, { viewport: { width: w, height: hh } });
  const page = await k.open(ctx, hash, STATE);
  await page.evaluate(() => document.fonts.ready);
  const out = await page.evaluate(() => [...document.querySelectorAll('body *')].map(e => {
    const r = e.getBoundingClientRect();
    return e.tagName + '.' + e.className + ' ' + [r.x, r.y, r.width, r.height].map(v => v.toFixed(2)).join(',');
  }));
  await ctx.close();
  return out;
}

test('the headless shell lays out every screen as the browser does', async () => {
  assert.match(h.shellPath(), /headless-shell$/, 'the tests run in the headless shell');
  for (const hash of ['', 'tablo', 'nastroyki', 'protokol']) {
    for (const [w, hh] of [[1366, 768], [800, 600]]) {
      const [a, b] = await Promise.all([boxes(shell, hash, w, hh), boxes(full, hash, w, hh)]);
      assert.ok(a.length > 20, (hash || 'pult') + ': ' + a.length + ' elements');
      assert.deepEqual(a, b, (hash || 'pult') + ' ' + w + '×' + hh);
    }
  }
});
