// The backup card: the whole state saved to a file and restored from it, in another
// browser profile, with its second window following; files that are not a backup.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const h = require('./harness');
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
