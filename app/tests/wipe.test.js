// «Удалить все данные»: after the question, everything the page keeps goes, in every open
// window and after a reload; «Очистить всех» still keeps the protocol and the times.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

const SOUND = "if (!localStorage.getItem('veltor-snd2-judo')) { localStorage.setItem('veltor-snd-judo', '0');" +
  "localStorage.setItem('veltor-snd2-judo', JSON.stringify({ type: 'gong', vol: 0.3, len: 4 })); }";

// What the page keeps, fields of other settings included.
const FULL = Object.assign(k.paired({ win: 'a', winWhy: 'Ippon', note: 'травма' }), {
  dur: 180, ageDur: { u13: 150 }, hs: { sec: [4, 10, 18], off: [false, true, false] }, mat: 'Татами 2', wake: false,
  queue: [{ id: 'q1', cat: 'm42', a: 'a2', b: 'a1' }], extra: { kept: true },
  prot: [{ no: 2, cat: 'm42', title: 'Юноши 42 кг', a: { name: 'Иванов Иван', club: '', sum: '1–0–0', pen: 0 },
    b: { name: 'Петров Пётр', club: '', sum: '0–0–0', pen: 1 }, win: 'a', why: 'Ippon', reg: 50000, gold: 0, gs: false, note: '', ended: k.T0 }],
});

// The state without the fields that order the windows' saves.
const content = page => page.evaluate(() => {
  const o = JSON.parse(JSON.stringify(S));
  for (const f of ['seq', 'from', 'auto', 'acts', 'bid']) delete o[f];
  return o;
});

test('«Удалить все данные» empties the state and the sound settings in every window, after the question', async () => {
  const ctx = await h.newContext(browser);
  const seed = h.storedState(FULL);
  const page = await h.openPage(ctx, 'nastroyki', { init: SOUND + seed.init });
  const tablo = await h.openPage(ctx, 'tablo', { init: SOUND + seed.init });
  await page.waitForSelector('.mcard');
  await tablo.waitForSelector('main.tb');
  const dialogs = [];
  let answer = false;
  page.on('dialog', d => { dialogs.push(d.message()); answer ? d.accept() : d.dismiss(); });
  assert.equal(await page.textContent('.mwrap > .mcard:last-child h2'), 'Удалить все данные');
  assert.equal(await tablo.textContent('[data-act=snd]'), '🔇');
  const was = await content(page);
  await k.press(page, 'wipeAll');
  assert.deepEqual(dialogs, ['Удалить все данные: участников, протокол, очередь, время схваток, настройки и звук? Их не вернуть.']);
  assert.deepEqual(await content(page), was);

  answer = true;
  // Two saves of the bout alone (the first after start is whole): the small record holds the bout.
  // Each written before the next is made: saves made while a write waits share it, and the
  // shared one, being the first, is whole.
  for (const note of ['вызов врача', 'травма']) {
    await page.evaluate(n => doAct('note', () => { S.bout.note = n; save(); }), note);
    await h.stored(page);
  }
  assert.notEqual(await page.evaluate(() => localStorage.getItem('veltor-judo-live')), null);
  const seqBefore = (await k.state(page)).seq;
  await k.press(page, 'wipeAll');
  assert.equal(await k.toastText(page), 'Все данные удалены');
  const empty = { dur: 120, ath: [], cats: [], no: 1, bout: k.boutRec({}) };
  assert.deepEqual(await content(page), empty);
  assert.equal((await k.state(page)).seq, seqBefore + 1, 'a later save, adopted by the other windows');
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('veltor-snd-judo'), localStorage.getItem('veltor-snd2-judo'),
    localStorage.getItem('veltor-judo-live')]), [null, null, null]);
  assert.deepEqual([await page.inputValue('#mm'), await page.inputValue('#matName'), await page.isChecked('#wakeOn'),
    await page.inputValue('#sndType'), await page.inputValue('#sndVol')], ['2', 'Татами', true, 'gudok', '0.8']);
  // the board: the empty state, and its sound switch back on
  await tablo.waitForFunction(() => !S.ath.length && !S.prot);
  assert.deepEqual(await content(tablo), empty);
  await tablo.waitForFunction(() => document.querySelector('[data-act=snd]').textContent !== '🔇');
  await page.reload();
  await page.waitForSelector('.mcard');
  assert.deepEqual(await content(page), empty);
  assert.deepEqual([page.errors, tablo.errors], [undefined, undefined]);
  await ctx.close();
});

test('«Очистить всех» still keeps the protocol, the queue goes with the participants', async () => {
  const ctx = await h.newContext(browser);
  const page = await k.open(ctx, 'nastroyki', FULL);
  page.on('dialog', d => d.accept());
  await k.press(page, 'clearAll');
  const s = await k.state(page);
  assert.deepEqual([s.ath, s.queue, s.prot.length, s.ageDur, s.mat, s.dur], [[], [], 2, { u13: 150 }, 'Татами 2', 180]);
  await ctx.close();
});
