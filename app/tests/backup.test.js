// The backup card: the whole state saved to a file and restored from it, in another
// browser profile, with its second window following; files that are not a backup.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const h = require('./harness');
const { test, before, after } = h.together(4, 'backup');
const k = require('./core-kit');

const BAD = 'Это не файл резервной копии — ничего не изменилось';
let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

async function open(ctx, hash, stored, noClock) {
  const page = await k.open(ctx, hash, stored, noClock);
  page.dialogs = [];
  page.answer = true;
  page.on('dialog', d => { page.dialogs.push(d.message()); page.answer ? d.accept() : d.dismiss(); });
  return page;
}

// «Загрузить из файла» as the operator uses it: the button, the file dialog, the file.
async function restoreFrom(page, buffer) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), k.press(page, 'backupLoad')]);
  await chooser.setFiles({ name: 'copy.json', mimeType: 'application/json', buffer });
}

// What a backup carries: everything but the fields that only order the windows' saves.
const content = page => page.evaluate(() => {
  const o = JSON.parse(JSON.stringify(S));
  for (const f of ['seq', 'from', 'auto', 'acts', 'bid']) delete o[f];
  return o;
});

const TOURNEY = Object.assign(k.paired({ win: 'a', winWhy: 'Ippon', note: 'травма', time: { dur: 180000, left: 100000, run: true, at: k.T0 - 30000 } }), {
  dur: 180, seq: 9, hs: { sec: [4, 10, 18], off: [false, true, false] }, extra: { kept: true },
  prot: [{ no: 2, cat: 'm42', title: 'Юноши 42 кг', a: { name: 'Иванов Иван', club: '', sum: '1–0–0', pen: 0 },
    b: { name: 'Петров Пётр', club: '', sum: '0–0–0', pen: 1 }, win: 'a', why: 'Ippon', reg: 50000, gold: 0, gs: false, note: '', ended: k.T0 }],
});

test('a backup saved in one profile restores the same tournament in another, and its second window follows', async () => {
  const ctxA = await h.newContext(browser);
  const src = await open(ctxA, 'nastroyki', TOURNEY);
  const [dl] = await Promise.all([src.waitForEvent('download'), k.press(src, 'backupSave')]);
  assert.equal(dl.suggestedFilename(), 'veltor-dzyudo-2026-12-15.json');
  const file = fs.readFileSync(await dl.path());
  const want = await content(src);
  // A running clock is written stopped at its reading.
  const t = JSON.parse(file).bout.time;
  assert.deepEqual([t.run, t.left], [false, 70000]);
  want.bout.time = t;
  await ctxA.close();

  // The other profile has gone further in its order of saves than the file, and its second
  // window has settings of its own, saved after the window's last adoption.
  const ctx = await h.newContext(browser);
  const page = await open(ctx, 'nastroyki', { dur: 120, seq: 40, ath: [], cats: [], no: 1, bout: k.boutRec({}) });
  const other = await open(ctx, 'nastroyki', undefined, true);
  await other.fill('#mm', '5');
  await k.press(other, 'saveTime');
  await page.waitForFunction(() => S.dur === 300);
  await restoreFrom(page, file);
  await page.waitForFunction(() => S.dur === 180);
  assert.deepEqual(page.dialogs, ['Заменить все данные копией из файла (участников — 2, схваток в протоколе — 1)?']);
  assert.equal(await k.toastText(page), 'Загружено из файла: участников — 2, схваток в протоколе — 1');
  assert.deepEqual(await content(page), want);
  assert.equal(await page.evaluate(() => S.seq), 42);
  assert.deepEqual(await page.evaluate(() => RULES.hold.steps), [{ s: 4, p: 'yu' }, { s: 18, p: 'ip' }]);
  assert.equal(await page.locator('.mcard h2', { hasText: 'Загружено: 2' }).count(), 1);
  // The other window adopts it and does not lay its own earlier bout time over it again.
  await other.waitForFunction(() => S.seq === 42);
  assert.deepEqual(await content(other), want);
  await page.reload();
  await page.waitForSelector('.mcard');
  assert.deepEqual(await content(page), want);
  for (const p of [page, other]) assert.deepEqual(p.errors || [], []);
  await ctx.close();
});

test('a file that is no backup, or a dismissed question, changes nothing', async () => {
  const ctx = await h.newContext(browser);
  const page = await open(ctx, 'nastroyki', TOURNEY);
  const bout = k.boutRec({});
  const cases = [
    ['not JSON', '{"ath": [', BAD],
    ['empty', '', BAD],
    ['a JSON list', '[{"ath": [], "cats": [], "bout": {}}]', BAD],
    ['a text', '"veltor"', BAD],
    ['no bout', JSON.stringify({ ath: [], cats: [], dur: 120 }), BAD],
    ['participants not a list', JSON.stringify({ ath: {}, cats: [], bout }), BAD],
    ['a participant not a record', JSON.stringify({ ath: ['Иванов'], cats: [], bout }), BAD],
    ['protocol not a list', JSON.stringify({ ath: [], cats: [], bout, prot: 'x' }), BAD],
    // Crafted keys are dropped before the record is laid over the defaults.
    ['the question dismissed', '{"__proto__":{"dur":5,"polluted":1},"ath":[],"cats":[],"bout":{},"dur":60}', null],
  ];
  await page.evaluate(() => toast('-'));
  const before = await content(page);
  const seq = (await k.stored(page)).seq;
  for (const [name, text, message] of cases) {
    page.answer = false;
    page.dialogs = [];
    await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
    await restoreFrom(page, Buffer.from(text));
    if (message) await page.waitForFunction(m => document.getElementById('toast').textContent === m, message);
    else while (!page.dialogs.length) await new Promise(r => setTimeout(r, 20));
    assert.deepEqual(page.dialogs, message ? [] : ['Заменить все данные копией из файла (участников — 0, схваток в протоколе — 0)?'], name);
    assert.deepEqual(await content(page), before, name);
    assert.equal((await k.stored(page)).seq, seq, name);
  }
  // The same file chosen again is read again.
  page.answer = true;
  await restoreFrom(page, Buffer.from(cases.at(-1)[1]));
  await page.waitForFunction(() => S.dur === 60);
  assert.deepEqual(await page.evaluate(() => [Object.getPrototypeOf(S) === Object.prototype, S.polluted, S.bout.time.dur]),
    [true, undefined, 60000]);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// A file nested 20,000 levels deep was confirmed, announced as loaded, then failed to store
// and to reach the other window; a reload brought the old tournament back. Files the page
// cannot work with are refused before the question, naming what is wrong; one that does not
// fit the browser's storage is refused after it, with the old state still in place.
test('a file too deep, of wrong kinds or too big for storage is refused and changes nothing', async () => {
  const ctx = await h.newContext(browser);
  const page = await open(ctx, 'nastroyki', TOURNEY);
  const other = await open(ctx, 'nastroyki', undefined, true);
  const deep = '{"ath":[],"cats":[],"bout":{},"extra":' + '['.repeat(20000) + ']'.repeat(20000) + '}';
  const kind = f => { const r = JSON.parse(JSON.stringify(TOURNEY)); f(r); return JSON.stringify(r); };
  const big = kind(r => { r.ath = Array.from({ length: 40000 }, (_, i) => k.athlete('a' + i, 'Участник Номер' + i + ' ' + 'и'.repeat(60))); });
  const no = ' — ничего не изменилось';
  const cases = [
    ['20,000 levels', deep, 'Файл не загружен: данные в нём вложены глубже, чем бывает в копии' + no, false],
    ['a counter that is a text', kind(r => { r.bout.sc.a.wa = 'x'; }), 'Файл не загружен: поле «bout.sc» неверного вида' + no, false],
    ['a participant without a name', kind(r => { r.ath[1].name = 5; }), 'Файл не загружен: поле «ath» неверного вида' + no, false],
    ['a log event that is a number', kind(r => { r.bout.log = [3]; }), 'Файл не загружен: поле «bout.log» неверного вида' + no, false],
    ['an undo snapshot that is a record', kind(r => { r.bout.undo = [{}]; }), 'Файл не загружен: поле «bout.undo» неверного вида' + no, false],
    ['a pair side that is a number', kind(r => { r.bout.a = 1; }), 'Файл не загружен: поле «bout.a» неверного вида' + no, false],
    ['too big for storage', big, 'Файл не загружен: он не помещается в хранилище браузера' + no, true],
  ];
  const before = await content(page);
  const seq = (await k.stored(page)).seq;
  for (const [name, text, message, asked] of cases) {
    page.dialogs = [];
    await page.evaluate(() => { document.getElementById('toast') && (document.getElementById('toast').textContent = ''); });
    await restoreFrom(page, Buffer.from(text));
    await page.waitForFunction(m => (document.getElementById('toast') || {}).textContent === m, message, { timeout: 20000 });
    assert.equal(page.dialogs.length, asked ? 1 : 0, name + ': asked only when the file itself is sound');
    assert.deepEqual(await content(page), before, name);
    assert.equal((await k.stored(page)).seq, seq, name + ': storage keeps the old state');
    assert.deepEqual(await content(other), before, name + ': the other window too');
  }
  await page.reload();
  await page.waitForSelector('#mm');
  assert.deepEqual(await content(page), before, 'a reload finds the old state');
  for (const p of [page, other]) assert.deepEqual(p.errors || [], []);
  await ctx.close();
});

// dur "abc", win "c" and time "y" once left a bout whose clock showed 0:00 and that refused
// every score: they have sound defaults and get them, as when a stored state is loaded.
test('wrong kinds with a sound default are set right, and «Загружено» comes once the state is stored', async () => {
  const ctx = await h.newContext(browser);
  const page = await open(ctx, 'nastroyki', { dur: 120, seq: 4, ath: [], cats: [], no: 1, bout: k.boutRec({}) });
  await page.evaluate(() => {
    const real = toast;
    toast = (m, ms) => {
      if (m.startsWith('Загружено')) window.__said = [m, JSON.parse(localStorage.getItem(KEY)).seq, S.seq];
      real(m, ms);
    };
  });
  const file = JSON.parse(JSON.stringify(TOURNEY));
  // The file's counter is never taken, 2^53 included: the copy comes after this window's state.
  Object.assign(file, { dur: 'abc', seq: 2 ** 53 });
  Object.assign(file.bout, { win: 'c', time: 'y' });
  await restoreFrom(page, Buffer.from(JSON.stringify(file)));
  await page.waitForFunction(() => window.__said);
  assert.deepEqual(await page.evaluate(() => window.__said), ['Загружено из файла: участников — 2, схваток в протоколе — 1', 5, 5]);
  const s = await k.state(page);
  assert.deepEqual([s.dur, s.bout.win, s.bout.time], [120, null, { dur: 120000, left: 120000, run: false, at: 0 }]);
  await page.evaluate(() => { location.hash = ''; });
  await page.waitForSelector('.clk');
  assert.equal(await k.clockText(page), '2:00');
  await k.sc(page, 'a', 'yu');
  assert.equal((await k.stored(page)).bout.sc.a.yu, 1, 'the bout takes a score');
  // Loading a stored state with the same kinds sets them right alike.
  await page.evaluate(() => {
    const r = JSON.parse(localStorage.getItem(KEY));
    Object.assign(r, { dur: 'abc', seq: 50 });
    Object.assign(r.bout, { win: 'c', time: { dur: 'x', left: null, run: 'yes', at: 'z' } });
    localStorage.setItem(KEY, JSON.stringify(r));
    const t = durDb.transaction('state', 'readwrite');
    t.objectStore('state').delete('S');
  });
  await page.reload();
  await page.waitForSelector('.clk');
  const l = await k.state(page);
  assert.deepEqual([l.dur, l.bout.win, l.bout.time], [120, null, { dur: 120000, left: 120000, run: false, at: 0 }]);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});
