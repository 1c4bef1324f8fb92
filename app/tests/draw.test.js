// Drawing by sections in real Chromium: a screen drawn again only where its markup changed
// must end every step as a whole redraw would; what it keeps must stay; the keyboard, the
// long participants list and a cold start's note card around it.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const { test, before, after } = h.together(4, 'draw');
const k = require('./core-kit');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

// The screen as the section-wise draw left it, and as a whole draw of the same pieces gives
// (installed once the page's script has run).
const WATCH = `(() => {
  const real = drawScreen;
  drawScreen = (app, pieces) => { window.__pieces = pieces; return real(app, pieces); };
  window.__both = () => {
    render();
    const t = document.createElement('template');
    t.innerHTML = markup(window.__pieces, true);
    return [document.getElementById('app').innerHTML, t.innerHTML];
  };
})()`;

test('a long bout drawn by sections ends every step as a whole redraw, on the panel and the scoreboard', async () => {
  const ctx = await h.newContext(browser);
  const long = { ath: [k.athlete('a1', 'Константинопольский Александр', { club: 'Самбо-70' }), k.athlete('a2', 'Ахмедов-Задунайский Рустам')] };
  const panel = await k.open(ctx, '', k.paired({}, long));
  // The scoreboard as drawn by sections, and a second one drawn whole at every step, fitted alike.
  const board = await k.open(ctx, 'tablo', undefined, true);
  const whole = await k.open(ctx, 'tablo', undefined, true);
  for (const p of [panel, board]) await p.evaluate(WATCH);
  const bad = [];
  let most = 0;
  await k.longBout(panel, 250, 11, async (i, what) => {
    const [drawn, full, n, want] = await panel.evaluate(() => __both().concat(S.bout.log.length, JSON.stringify(S)));
    most = Math.max(most, n);
    if (drawn !== full) bad.push(i + ' ' + what + ': panel');
    // The two scoreboards are windows of their own: waited for and read side by side.
    await Promise.all([board, whole].map(p => p.waitForFunction(w => JSON.stringify(S) === w, want, { timeout: 10000 })));
    const [a, b] = await Promise.all([board.evaluate(() => __both()[0]),
      whole.evaluate(() => { drawn = null; render(); return document.getElementById('app').innerHTML; })]);
    if (a !== b) bad.push(i + ' ' + what + ': scoreboard');
  });
  assert.deepEqual(bad, []);
  assert.ok(most >= 10, 'a long bout: ' + most + ' events at most');
  for (const p of [panel, board, whole]) assert.deepEqual(p.errors || [], []);
  await ctx.close();
});

// A score writes its side's counter and its note row's sum as text in place and draws the
// marks after the first that differs; the header, the pair card, the side's name, tiles and
// buttons, the other side and the marks before stay the elements they were (the whole side
// was drawn again once, then its tiles: their style and layout were redone on every score).
test('a score draws its own sections only, and of the marks only the new one', async () => {
  const ev = (side, at) => ({ e: 'score', side, kind: 'yu', at });
  const { ctx, page } = await k.fresh(browser, '', k.paired({ sc: { a: { yu: 2 } }, log: [{ e: 'hajime', at: 0 }, ev('a', 10000), ev('a', 20000)],
    time: { dur: 120000, left: 90000, run: false, at: k.T0 } }));
  const KEEP = ['.pulthead', '.pickcard', '.clockrow', '.foot', '.pside.a', '.pside.a header', '.pside.a .btns', '.pside.b', 'tr.b',
    'tr.a td.nm', 'tr.a .tm', 'th.hodh .ruler', '#secnote', '.pside.a .vals', '.pside.a .v b', 'tr.a td.sum'];
  const kept = () => page.evaluate(keep => {
    const was = window.__was || {};
    const out = {};
    for (const q of keep) { out[q] = was[q] === document.querySelector(q); was[q] = document.querySelector(q); }
    window.__was = was;
    return out;
  }, KEEP);
  await kept();
  await k.sc(page, 'a', 'yu');
  const same = await kept();
  for (const q of KEEP) assert.equal(same[q], true, q + ' kept');
  assert.deepEqual(await page.$$eval('.pside.a .v b, tr.a td.sum', els => els.map(el => el.textContent)), ['0', '0', '3', '0', '0–0–3'],
    'the scoring side\'s counters written anew');
  assert.deepEqual(await page.$$eval('tr.a .tm small', ms => ms.map(m => m.textContent)), ['0:10', '0:20', '0:30']);
  await ctx.close();
});

// The settings screen by cards: a long list stays in place while a setting is saved, and
// every change of the list ends as a whole redraw of it.
test('the settings screen by cards: the list stays for a saved time and follows every change', async () => {
  const ctx = await h.newContext(browser);
  const page = await k.open(ctx, 'nastroyki');
  await page.evaluate(WATCH);
  const lines = Array.from({ length: 450 }, (_, i) => `Участник Номер${i}, ${2008 + i % 6}, ${i % 2 ? 'Ж' : 'М'}, ${30 + i % 30}, Клуб ${i % 7}`);
  await page.fill('#roster', lines.join('\n'));
  const steps = [
    ['load', () => page.click('[data-act="load"]')],
    ['time', async () => { await page.fill('#mm', '3'); await page.click('[data-act="saveTime"]'); }],
    ['del', () => page.click('.mtbl tbody:nth-of-type(2) [data-act="del"]')],
    ['one', async () => { await page.fill('#one_n', 'Сидоров Олег'); await page.click('[data-act="addOne"]'); }],
  ];
  for (const [name, step] of steps) {
    const list = await page.$('.mtbl');
    await step();
    const [drawn, full] = await page.evaluate(() => __both());
    assert.ok(drawn === full, name + ': as a whole redraw');
    if (name === 'time') assert.equal(await list.evaluate(t => t.isConnected), true, 'the list stayed in place');
  }
  const bodies = await page.$$eval('.mtbl tbody', bs => bs.map(b => [b.rows.length, b.style.cssText, getComputedStyle(b).contentVisibility]));
  assert.deepEqual(bodies, [200, 200, 50].map(n => [n, 'contain-intrinsic-block-size: auto ' + n * 42 + 'px;', 'auto']));
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// A row far down the list is in the document: the browser finds its text in a body that
// has never been laid out.
test('every row of a long list stays in the document and is found by the browser', async () => {
  const ath = Array.from({ length: 900 }, (_, i) => k.athlete('a' + i, 'Участник' + i + ' Фамилия'));
  const { ctx, page } = await k.fresh(browser, 'nastroyki', { dur: 120, ath, cats: [{ id: 'm42', title: 'Юноши 42 кг', n: 900 }], no: 1, seq: 1 });
  assert.equal(await page.locator('.mtbl tbody tr').count(), 900);
  assert.deepEqual(await page.evaluate(() => [window.find('Участник899 Фамилия'), window.getSelection().toString()]),
    [true, 'Участник899 Фамилия']);
  await ctx.close();
});

// A redraw once replaced every button, so the one just pressed lost the keyboard. Left in
// place, it would keep it, and Enter would press it again.
test('a pressed button keeps no keyboard focus: Enter repeats nothing, Space still runs the clock', async () => {
  const { ctx, page } = await k.fresh(browser, '', k.paired());
  await k.sc(page, 'a', 'yu', 1, 3);
  for (const sel of ['[data-act="undo"]', '[data-act="t"][data-d="10"]']) {
    await page.click(sel);
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true, sel);
  }
  await page.keyboard.press('Enter');
  const b = await k.bout(page);
  assert.deepEqual([b.sc.a.yu, b.undo.length, b.time.left], [2, 2, 130000], 'one undo, one correction');
  await page.keyboard.press('Space');
  assert.equal((await k.bout(page)).time.run, true);
  await ctx.close();
});

// Nor does it take the keyboard while held: the redraw had to take it back inside the click,
// which forced the style of the whole panel there. A field in use lets go on the press.
test('a held press leaves the keyboard nowhere, and takes it out of a field', async () => {
  const { ctx, page } = await k.fresh(browser, '', k.paired());
  const yu = '[data-act="sc"][data-s="a"][data-k="yu"][data-d="1"]';
  const held = async () => {
    await page.locator(yu).scrollIntoViewIfNeeded();
    const r = await page.locator(yu).boundingBox();
    await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2);
    await page.mouse.down();
    const during = await page.evaluate(q => [document.activeElement.tagName, document.querySelector(q).matches(':active')], yu);
    await page.mouse.up();
    return during;
  };
  assert.deepEqual(await held(), ['BODY', true], 'nothing had the keyboard: the button looks pressed, takes no focus');
  await page.focus('#secnote');
  assert.deepEqual(await held(), ['BUTTON', true], 'the remarks field lets go on the press');
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true, 'the click leaves no focus');
  assert.equal((await k.bout(page)).sc.a.yu, 2);
  await ctx.close();
});

// The first frame of a cold start goes without the note card's layout; the card is in the
// document all along and drawn from the first contentful paint, or by the next redraw, or a
// second later in a window whose paint is never reported. That second is the page's timer
// on the paused clock (without scheduler.postTask, whose delay no test clock holds): under
// load the page took longer than a real second to open, and the card was drawn already.
const NO_PAINT = `window.PerformanceObserver = function () { return { observe() {}, disconnect() {} }; };
  Object.defineProperty(window, 'scheduler', { value: undefined, configurable: true });`;

test('a cold start draws the note card and the pair card\'s lists whole after its first paint; the card is in the document from the start', async () => {
  const seed = k.paired({ log: [{ e: 'hajime', at: 0 }, { e: 'score', side: 'a', kind: 'yu', at: 5000 }] });
  const cold = p => p.evaluate(() => [document.documentElement.classList.contains('cold'),
    getComputedStyle(document.querySelector('.secnote')).contentVisibility, document.querySelectorAll('.secnote .tm').length]);
  // The start-up's work that can wait (the durable copy's read, the pair card's lists whole)
  // waits with the card, so the window is not opened with the kit's wait for that read. The
  // lists show closed as they will whole: the category with its chosen entry, the athletes'
  // lists with none chosen (they pick the next pair).
  seed.ath.push(k.athlete('a3', 'Сидоров Олег'), k.athlete('a4', 'Козлов Илья', { cat: 'm46', catTitle: 'Юноши 46 кг' }));
  const lists = p => p.evaluate(() => ['#selCat', '#selA', '#selB'].map(sel => {
    const el = document.querySelector(sel);
    return [el.options.length, el.value, el.selectedOptions[0].textContent];
  }));
  const whole = [[3, 'm42', 'Юноши 42 кг (3)'], [4, '', '— выберите —'], [4, '', '— выберите —']];
  let { ctx, page } = await k.fresh(browser, '', seed);
  assert.equal((await cold(page))[2], 1, 'the marks are in the document');
  assert.deepEqual(await lists(page), whole, 'the lists whole once painted');
  await page.waitForFunction(() => !document.documentElement.classList.contains('cold'));
  assert.deepEqual(await cold(page), [false, 'visible', 1]);
  await ctx.close();
  for (const redraw of [true, false]) {
    ctx = await h.newContext(browser);
    await ctx.addInitScript(NO_PAINT);
    page = await h.openPage(ctx, '', Object.assign(h.storedState(seed), { time: k.T0 }));
    await page.waitForFunction(() => document.querySelector('.secnote'));
    assert.deepEqual(await cold(page), [true, 'hidden', 1], 'not drawn yet');
    assert.equal(await page.evaluate(() => durReady), false, 'the copy waits too');
    assert.deepEqual(await lists(page), whole.map(([n, v, t], i) => [i ? 1 : 2, v, t]), 'the lists with their chosen entries');
    if (redraw) {
      await page.evaluate(() => document.querySelector('[data-act="t"][data-d="1"]').click());
      assert.deepEqual(await cold(page), [false, 'visible', 1], 'drawn by the redraw');
    } else {
      await page.clock.runFor(900);
      assert.deepEqual(await cold(page), [true, 'hidden', 1], 'not drawn before the second is up');
      await page.clock.runFor(200);
      assert.deepEqual(await cold(page), [false, 'visible', 1], 'drawn a second later');
    }
    await page.waitForFunction(() => durReady);
    assert.deepEqual(await lists(page), whole, 'the lists whole');
    assert.deepEqual(page.errors || [], []);
    await ctx.close();
  }
});
