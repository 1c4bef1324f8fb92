// Osaekomi on the control panel, driven by clicks and the page clock, and the
// hold-down settings on the settings screen.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const rows = require('./rows');
const { test, before, after } = h.together(4, 'hold');
const { launch, newContext, openPage, storedState } = h;

const T0 = Date.UTC(2026, 5, 1, 10, 0, 0);
let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

// A panel (or the settings) on no stored state, in a window a finished test gave back,
// emptied, or a new one; give(page) returns it once the test has passed.
const kept = rows.windows(() => browser, T0);
const given = new WeakMap();
async function panel(hash) {
  const { page, give } = await kept(hash || '');
  given.set(page, give);
  await page.waitForSelector(hash === 'nastroyki' ? '#h0' : '.mainbtn');
  return page;
}
const give = page => given.get(page)();

const bout = page => page.evaluate(() => JSON.parse(JSON.stringify(S.bout)));
const toastText = page => page.evaluate(() => { const t = document.getElementById('toast'); return t ? t.textContent : null; });
const hajime = page => page.click('.mainbtn');
const osae = (page, side) => page.click(`.pside.${side} .os`);
const holdEvents = b => b.log.filter(e => e.kind === 'hold');

// One hold of `ms` on side a with the clock running, ended by the same button.
async function holdFor(page, ms, side) {
  await osae(page, side || 'a');
  await page.clock.runFor(ms);
  await osae(page, side || 'a');
  return bout(page);
}

async function setSteps(page, secs, offs) {
  await page.evaluate(() => { location.hash = 'nastroyki'; });
  await page.waitForSelector('#h0');
  for (let i = 0; i < 3; i++) {
    await page.fill('#h' + i, secs[i]);
    const box = page.locator('#h' + i + 'on');
    if ((offs || [])[i]) await box.uncheck(); else await box.check();
  }
  await page.click('[data-act=saveHold]');
  const msg = await toastText(page);
  await page.evaluate(() => { location.hash = 'pult'; });
  await page.waitForSelector('.mainbtn');
  return msg;
}

test('a hold below the first step scores nothing but counts as the longest hold', async () => {
  const page = await panel();
  await hajime(page);
  const b = await holdFor(page, 4900);
  assert.equal(b.hold, null);
  assert.deepEqual([b.sc.a.yu, b.sc.a.wa, b.sc.a.ip, b.sc.a.hold], [0, 0, 0, 4]);
  assert.equal(holdEvents(b).length, 0);
  assert.equal(await toastText(page), null);
  await give(page);
});

test('the hold button needs a running clock and a bout still open', async () => {
  const page = await panel();
  await osae(page, 'a');
  assert.equal((await bout(page)).hold, null);
  assert.equal(await toastText(page), 'Удержание считается во время схватки');
  await hajime(page);
  await page.click('.pside.b [data-act=clean]');
  await osae(page, 'a');
  assert.equal((await bout(page)).hold, null);
  await give(page);
});

test('Yuko and Waza-ari by the button; the lit button counts the seconds', async () => {
  const page = await panel();
  await hajime(page);
  await osae(page, 'b');
  await page.clock.runFor(7200);
  assert.equal(await page.textContent('.pside.b .os.on'), 'Osaekomi — 7 с');
  assert.equal(await page.locator('.pside.a .os.on').count(), 0);
  await osae(page, 'b');
  let b = await bout(page);
  assert.equal(b.sc.b.yu, 1);
  assert.equal(await toastText(page), 'Osaekomi 7 с — Yuko');
  const ev = holdEvents(b)[0];
  assert.deepEqual(Object.keys(ev), ['e', 'side', 'kind', 'hold', 'p', 'sec', 'at']);
  assert.deepEqual([ev.side, ev.hold, ev.p, ev.sec], ['b', true, 'yu', 7]);
  assert.ok(ev.at >= 7000 && ev.at < 8000, 'position in bout time: ' + ev.at);

  b = await holdFor(page, 19900, 'b');
  assert.equal(b.sc.b.wa, 1);
  assert.equal(b.win, null);
  assert.equal(b.sc.b.hold, 19);
  assert.equal(await toastText(page), 'Osaekomi 19 с — Waza-ari');
  await give(page);
});

test('the tick ends a hold at the top step with Ippon and decides the bout', async () => {
  const page = await panel();
  await hajime(page);
  await osae(page, 'a');
  await page.clock.runFor(19700);
  assert.equal((await bout(page)).hold, 'a');
  await page.clock.runFor(600);
  const b = await bout(page);
  assert.equal(b.hold, null);
  assert.equal(b.sc.a.ip, 1);
  assert.deepEqual([b.win, b.winWhy, b.time.run], ['a', 'Ippon', false]);
  assert.equal(await toastText(page), 'Osaekomi 20 с — Ippon');
  // Undo goes back to the moment the hold began.
  await page.click('[data-act=undo]');
  const u = await bout(page);
  assert.deepEqual([u.win, u.sc.a.ip, u.hold, u.time.run], [null, 0, null, true]);
  await give(page);
});

test('a second Waza-ari by hold wins the bout', async () => {
  const page = await panel();
  await hajime(page);
  await page.click('.pside.a [data-act=sc][data-k=wa][data-d="1"]');
  const b = await holdFor(page, 10100);
  assert.deepEqual([b.sc.a.wa, b.win, b.winWhy], [2, 'a', 'Waza-ari awasete ippon']);
  await give(page);
});

test('in Golden Score a hold decides by its score', async () => {
  const page = await panel();
  await hajime(page);
  await page.clock.runFor(120500);
  await page.click('[data-act=gs]');
  await hajime(page);
  const b = await holdFor(page, 6000, 'b');
  assert.deepEqual([b.sc.b.yu, b.win, b.winWhy], [1, 'b', 'Yuko — Golden Score']);
  await give(page);
});

test('switching sides drops the first hold; undo gives it back from the switch', async () => {
  const page = await panel();
  await hajime(page);
  await osae(page, 'a');
  await page.clock.runFor(8000);
  await osae(page, 'b');
  let b = await bout(page);
  assert.equal(b.hold, 'b');
  assert.deepEqual([b.sc.a.yu, b.sc.a.hold], [0, 0]);
  assert.equal(holdEvents(b).length, 0);
  await page.clock.runFor(3000);
  assert.equal(await page.evaluate(() => holdSec()), 3);
  await page.click('[data-act=undo]');
  b = await bout(page);
  assert.equal(b.hold, 'a');
  assert.equal(await page.evaluate(() => holdSec()), 3);
  await give(page);
});

test('the main button at 12 s stops the clock and scores Waza-ari', async () => {
  const page = await panel();
  await hajime(page);
  await osae(page, 'a');
  await page.clock.runFor(12000);
  await hajime(page);
  const b = await bout(page);
  assert.deepEqual([b.time.run, b.hold, b.sc.a.wa], [false, null, 1]);
  await give(page);
});

// The bell does not end an osaekomi: it goes on until its top step or its release, and
// only then is the end of the time dealt with. (This test once pinned the hold scored and
// the bout decided by time at the bell.)
test('a hold running at the bell goes on to its top step or its release; then the time decides', async () => {
  const cases = [
    // [what ends the hold, hold start (s of bout time), ms run after it, expected]
    ['top step', 108, 20000, { ip: 1, win: 'b', why: 'Ippon', sec: 20, toast: 'Osaekomi 20 с — Ippon' }],
    ['release by the button', 108, 15000, { wa: 1, win: 'b', why: 'Waza-ari', sec: 15, toast: 'Время вышло. Победа: синий' }],
    ['release by the main button', 115, 7000, { yu: 1, win: 'b', why: 'Yuko', sec: 7, toast: 'Время вышло. Победа: синий' }],
  ];
  for (const [how, from, ms, want] of cases) {
    const page = await panel();
    await hajime(page);
    await page.clock.runFor(from * 1000);
    await osae(page, 'b');
    await page.clock.runFor(120000 - from * 1000 + 1000);
    let b = await bout(page);
    assert.deepEqual([b.hold, b.win, b.time.run, await page.textContent('.clk')], ['b', null, true, '0:00'], how + ': past the bell');
    assert.equal(await page.textContent('.btns .os.on'), 'Osaekomi — ' + (121 - from) + ' с', how);
    await page.clock.runFor(ms - (121 - from) * 1000);
    if (how === 'release by the button') await osae(page, 'b');
    if (how === 'release by the main button') await hajime(page);
    b = await bout(page);
    const ev = b.log.filter(e => e.kind === 'hold');
    assert.deepEqual([b.hold, b.time.run, b.time.left, b.win, b.winWhy], [null, false, 0, want.win, want.why], how);
    assert.deepEqual(ev.map(e => [e.p, e.sec, e.at]), [[want.ip ? 'ip' : want.wa ? 'wa' : 'yu', want.sec, 120000]], how);
    assert.equal(await toastText(page), want.toast, how);
    await give(page);
  }
});

test('past the bell no new hold begins, and a level hold that ends leaves the tie line', async () => {
  const page = await panel();
  await hajime(page);
  await page.clock.runFor(117000);
  await osae(page, 'a');
  await page.clock.runFor(4000);
  await osae(page, 'b');
  assert.equal(await toastText(page), 'Удержание считается во время схватки');
  assert.equal((await bout(page)).hold, 'a');
  await osae(page, 'a');
  const b = await bout(page);
  assert.deepEqual([b.hold, b.win, b.time.run, b.sc.a.hold], [null, null, false, 4]);
  assert.equal(await page.locator('.winline [data-act="gs"]').count(), 1);
  assert.equal(await toastText(page), 'Время вышло, счёт равный — решение судей или добавьте время');
  await give(page);
});

test('custom steps: order by seconds, the top step ends the hold', async () => {
  const page = await panel();
  assert.equal(await setSteps(page, ['25', '10', '20']),
    'Удержание: 10 с — Waza-ari, 20 с — Ippon, 25 с — Yuko');
  await hajime(page);
  await osae(page, 'a');
  await page.clock.runFor(25300);
  let b = await bout(page);
  assert.deepEqual([b.hold, b.sc.a.yu, b.sc.a.ip, b.win], [null, 1, 0, null]);
  b = await holdFor(page, 22000, 'b');
  assert.deepEqual([b.sc.b.ip, b.win, b.winWhy], [1, 'b', 'Ippon']);
  await give(page);
});

test('step table: equal seconds, switched-off steps, limits and fractions', async () => {
  const cases = [
    // [fields, switched off, toast, hold ms, expected counters {yu, wa, ip}, ended by the tick]
    [['10', '10', '20'], [], 'Удержание: 10 с — Yuko, 10 с — Waza-ari, 20 с — Ippon', 12000, { yu: 0, wa: 1, ip: 0 }],
    [['5', '10', '20'], [false, false, true], 'Удержание: 5 с — Yuko, 10 с — Waza-ari', 14000, { yu: 0, wa: 1, ip: 0 }, true],
    [['5', '10', '30'], [true, true, true], 'Удержание: 20 с — Ippon', 25000, { yu: 0, wa: 0, ip: 1 }, true],
    [['150', '-5', '0'], [], 'Удержание: 1 с — Waza-ari, 20 с — Ippon, 90 с — Yuko', 3000, { yu: 0, wa: 1, ip: 0 }],
    [['7.5', '', ''], [], 'Удержание: 7.5 с — Yuko, 10 с — Waza-ari, 20 с — Ippon', 7900, { yu: 0, wa: 0, ip: 0 }],
    [['7.5', '', ''], [], 'Удержание: 7.5 с — Yuko, 10 с — Waza-ari, 20 с — Ippon', 8000, { yu: 1, wa: 0, ip: 0 }],
  ];
  for (const [fields, offs, msg, ms, want, byTick] of cases) {
    const page = await panel();
    assert.equal(await setSteps(page, fields, offs), msg, fields.join('/'));
    await hajime(page);
    await osae(page, 'a');
    await page.clock.runFor(ms);
    if (!byTick) await osae(page, 'a');
    const b = await bout(page);
    assert.equal(b.hold, null, 'hold over for ' + fields.join('/'));
    assert.deepEqual({ yu: b.sc.a.yu, wa: b.sc.a.wa, ip: b.sc.a.ip }, want, fields.join('/'));
    await give(page);
  }
});

test('a switch box only enables or disables its field; "По правилам" clears the stored steps', async () => {
  const page = await panel('nastroyki');
  await page.waitForSelector('#h1on');
  await page.locator('#h1on').uncheck();
  assert.equal(await page.isDisabled('#h1'), true);
  assert.equal(await page.evaluate(() => S.hs), undefined);
  await page.locator('#h1on').check();
  assert.equal(await page.isDisabled('#h1'), false);

  await page.fill('#h0', '3');
  await page.locator('#h2on').uncheck();
  await page.click('[data-act=saveHold]');
  let stored = await h.stored(page);
  assert.deepEqual(stored.hs, { sec: [3, 10, 20], off: [false, false, true] });
  assert.equal(await page.isDisabled('#h2'), true);
  assert.equal(await page.inputValue('#h0'), '3');

  await page.click('[data-act=holdDef]');
  assert.equal(await toastText(page), 'По правилам: 5 с — Yuko, 10 с — Waza-ari, 20 с — Ippon');
  stored = await h.stored(page);
  assert.ok('hs' in stored && 'hsec' in stored);
  assert.equal(stored.hs, null);
  assert.equal(stored.hsec, null);
  assert.equal(await page.inputValue('#h0'), '5');
  assert.equal(await page.isChecked('#h2on'), true);
  await give(page);
});

test('stored steps are applied at start-up and shown on the settings screen', async () => {
  const ctx = await newContext(browser);
  const seed = { dur: 120, hs: { sec: [7.5, 0, 500], off: [false, true, false] } };
  const page = await openPage(ctx, 'nastroyki', Object.assign({ time: T0 }, storedState(seed)));
  await page.waitForSelector('#h0');
  assert.deepEqual(await page.evaluate(() => RULES.hold.steps), [{ s: 7.5, p: 'yu' }, { s: 90, p: 'ip' }]);
  assert.deepEqual(await page.evaluate(() => HOLD_ALL.map(st => st.s)), [5, 10, 20]);
  assert.equal(await page.inputValue('#h0'), '7.5');
  assert.equal(await page.inputValue('#h1'), '10');
  assert.equal(await page.isDisabled('#h1'), true);
  assert.equal(await page.isChecked('#h1on'), false);
  const labels = await page.locator('.mcheck:has([data-chk=hon])').allTextContents();
  assert.deepEqual(labels.map(s => s.trim()), ['Считать удержание до Yuko (7.5 сек)',
    'Считать удержание до Waza-ari (10 сек)', 'Считать удержание до Ippon (500 сек)']);
});

// Patched in place: the count's and the button's text nodes take the new seconds (a new
// node would have the browser style and lay out the screen around it again).
test('the scoreboard patches the hold tag and its bar, the panel its button, in place while the clock runs', async () => {
  const ctx = await newContext(browser);
  const pult = await openPage(ctx, '', { time: T0 });
  await pult.waitForSelector('.mainbtn');
  await hajime(pult);
  await osae(pult, 'b');
  // The context's clock is already installed: installing it again would set the time of
  // day back under the panel, which the page takes for a clock correction.
  const board = await openPage(ctx, 'tablo');
  await board.waitForSelector('.medtag.hold b');
  const keep = (page, sel) => page.evaluate(q => { window.__kept = document.querySelector(q).firstChild; }, sel);
  const kept = (page, sel) => page.evaluate(q => {
    const t = document.querySelector(q).firstChild;
    return [t === window.__kept, t.data];
  }, sel);
  await keep(board, '.medtag.hold b');
  await keep(pult, '.pside.b .os.on');
  await board.clock.runFor(5100);
  assert.deepEqual(await kept(board, '.medtag.hold b'), [true, '5']);
  assert.deepEqual(await kept(pult, '.pside.b .os.on'), [true, 'Osaekomi — 5 с']);
  assert.equal(await board.evaluate(() => document.querySelector('.medtag.hold .osbar span').style.width), '25%');
});
