// Bout time per age group: the rows of the time card, and the time a new bout gets in
// each group (a new pair, "next", "change", saving the time of a waiting bout).
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const test = h.together(4, 'agetime');
const k = require('./core-kit');
const rows = require('./rows');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });
// Each test's window: one a finished test gave back, emptied, or a new one.
const fresh = rows.windows(() => browser, k.T0);

// In 2026: two aged 8 (До 9 лет), two aged 14 (До 15 лет), two in an own category.
const ROSTER = ['Малышев Миша, 2018, 25', 'Малышкин Коля, 2018, 26', 'Старшов Саша, 2012, 40',
  'Старшин Петя, 2012, 41', 'Козлов Олег, до 40 кг', 'Козлов Иван, до 40 кг'].join('\n');
const U9 = 'u9-М-26', U15 = 'u15-М-42', OWN = 'own-до 40 кг';

async function settings(page) {
  await page.evaluate(() => { location.hash = 'nastroyki'; });
  await page.waitForSelector('#mm');
}

async function saveTimes(page, times) {
  await settings(page);
  for (const [id, v] of Object.entries(times)) await page.fill('#' + id, v);
  await page.click('[data-act=saveTime]');
  return k.toastText(page);
}

// Chooses the category and its two athletes on the pair card and starts the bout.
async function start(page, cat) {
  await page.evaluate(() => { location.hash = 'pult'; });
  await page.waitForSelector('#selCat');
  await page.selectOption('#selCat', cat);
  const ids = await page.evaluate(c => S.ath.filter(a => a.cat === c).map(a => a.id), cat);
  await page.selectOption('#selA', ids[0]);
  await page.selectOption('#selB', ids[1]);
  await page.click('[data-act=startBout]');
  return clock(page);
}

async function clock(page) {
  const b = await k.bout(page);
  return [b.time.dur, b.time.left, await k.clockText(page)];
}

test('a mixed-age roster: each group its own time, the default for the rest', async () => {
  const { page, give } = await fresh('nastroyki');
  await page.fill('#roster', ROSTER);
  await page.click('[data-act=load]');
  // One row per age group with participants, youngest first; the own category has none.
  assert.deepEqual(await page.$$eval('.agerow', rows => rows.map(r =>
    [r.querySelector('label').textContent, r.querySelector('input').id, r.querySelector('input').value,
      r.querySelector('input').placeholder])), [['До 9 лет', 'mm_u9', '', '2'], ['До 15 лет', 'mm_u15', '', '2']]);

  assert.equal(await saveTimes(page, { mm_u9: '1,5', mm_u15: '3' }),
    'Время схватки: 2:00, До 9 лет — 1:30, До 15 лет — 3:00');
  assert.deepEqual((await k.stored(page)).ageDur, { u9: 90, u15: 180 });
  assert.deepEqual([await page.inputValue('#mm_u9'), await page.inputValue('#mm_u15')], ['1,5', '3']);

  assert.deepEqual(await start(page, U9), [90000, 90000, '1:30']);
  await page.click('[data-act=next]');
  assert.deepEqual(await clock(page), [90000, 90000, '1:30'], '"next" in the group');
  assert.deepEqual(await start(page, U15), [180000, 180000, '3:00']);
  await page.click('[data-act=change]');
  assert.deepEqual(await clock(page), [180000, 180000, '3:00'], '"change" in the group');
  assert.deepEqual(await start(page, OWN), [120000, 120000, '2:00'], 'an own category: the default');

  // A waiting bout (no pair yet) takes its group's new time when the time is saved.
  await start(page, U9);
  await page.click('[data-act=change]');
  await saveTimes(page, { mm: '2,5', mm_u9: '1' });
  assert.deepEqual((await k.bout(page)).time, { dur: 60000, left: 60000, run: false, at: 0 });

  // Emptied: the group falls back to the default, now 2:30.
  assert.equal(await saveTimes(page, { mm_u15: '' }), 'Время схватки: 2:30, До 9 лет — 1:00');
  assert.deepEqual((await k.stored(page)).ageDur, { u9: 60 });
  assert.equal(await page.getAttribute('#mm_u15', 'placeholder'), '2,5');
  assert.deepEqual(await start(page, U15), [150000, 150000, '2:30']);
  assert.deepEqual(await start(page, U9), [60000, 60000, '1:00']);

  // A group whose last participant is gone has no row and, once saved, no time of its own.
  await settings(page);
  for (const id of await page.evaluate(() => S.ath.filter(a => a.cat.startsWith('u9-')).map(a => a.id))) {
    await page.click(`[data-act=del][data-id="${id}"]`);
  }
  assert.deepEqual(await page.$$eval('.agerow > div:first-child > label', ls => ls.map(l => l.textContent)), ['До 15 лет']);
  await saveTimes(page, {});
  assert.deepEqual((await k.stored(page)).ageDur, {});
  page.once('dialog', d => d.accept());
  await page.click('[data-act=clearAll]');
  assert.deepEqual([(await k.bout(page)).time.dur, await page.locator('.agerow').count()], [150000, 0]);
  assert.deepEqual(page.errors || [], []);
  await give();
});

// Fields 0, not a number and out of range, as the default field takes them, except that
// these mean "no time of its own" where the default field means 2 minutes.
test('age fields: empty, 0 and words mean the default; numbers are held within 1 to 20', async () => {
  const { page, give } = await fresh('nastroyki');
  await page.fill('#roster', ROSTER);
  await page.click('[data-act=load]');
  for (const [typed, want] of [['0', {}], ['abc', {}], ['  ', {}], ['-3', { u9: 60 }], ['25', { u9: 1200 }], [' 2,25 ', { u9: 135 }]]) {
    await saveTimes(page, { mm_u9: typed });
    assert.deepEqual((await k.stored(page)).ageDur, want, JSON.stringify(typed));
  }
  await give();
});

// A state stored before the field existed, or with nothing usable in it, runs on the default.
test('a stored state without the age times, or with junk in them, keeps the default', async () => {
  for (const ageDur of [undefined, 'x', null, { u9: -5, u15: 'abc', sen: 0 }]) {
    const { page, give } = await fresh('nastroyki', { dur: 150, seq: 3, ageDur });
    await page.fill('#roster', ROSTER);
    await page.click('[data-act=load]');
    assert.deepEqual(await page.$$eval('.agerow input[id^=mm_]', els => els.map(e => [e.value, e.placeholder])),
      [['', '2,5'], ['', '2,5']], JSON.stringify(ageDur));
    assert.deepEqual(await start(page, U9), [150000, 150000, '2:30'], JSON.stringify(ageDur));
    await page.click('[data-act=next]');
    assert.equal((await k.bout(page)).time.dur, 150000);
    assert.deepEqual(page.errors || [], []);
    await give();
  }
});

// Beside each group's bout time: its Golden Score limit and what the limit brings; and the
// rules card's Shido setting. A state without them: no limit, judges, Shido decides.
test('Golden Score per age group and the Shido rule: the fields, saving, shown again', async () => {
  const { page, give } = await fresh('nastroyki');
  await page.fill('#roster', ROSTER);
  await page.click('[data-act=load]');
  const rows = () => page.$$eval('.agerow', rs => rs.map(r => [[...r.querySelectorAll('label')].map(l => l.textContent),
    r.querySelector('[id^=gs_]').value, r.querySelector('[id^=gs_]').placeholder, r.querySelector('select').value,
    [...r.querySelectorAll('option')].map(o => o.value + ':' + o.textContent).join(' ')]));
  const OPTS = 'judges:Решение судей draw:Ничья (Hikiwake)';
  assert.deepEqual(await rows(), [
    [['До 9 лет', 'Golden Score, минут', 'Когда оно вышло'], '', 'без ограничения', 'judges', OPTS],
    [['До 15 лет', 'Golden Score, минут', 'Когда оно вышло'], '', 'без ограничения', 'judges', OPTS]]);
  assert.equal(await page.isChecked('#gsShido'), true);

  await page.fill('#gs_u9', '1,5');
  await page.selectOption('#gsend_u9', 'draw');
  await page.fill('#gs_u15', '25');
  assert.equal(await saveTimes(page, {}),
    'Время схватки: 2:00. Golden Score: До 9 лет — до 1:30, затем ничья; До 15 лет — до 20:00, затем решение судей');
  let s = await k.stored(page);
  assert.deepEqual([s.ageGs, s.ageDraw, s.ageDur], [{ u9: 90, u15: 1200 }, { u9: true }, {}]);
  assert.deepEqual((await rows()).map(r => [r[1], r[3]]), [['1,5', 'draw'], ['20', 'judges']]);
  // Empty, 0 and words: no limit; the draw stays chosen without one.
  for (const typed of ['', '0', 'abc']) {
    await saveTimes(page, { gs_u9: typed, gs_u15: '' });
    s = await k.stored(page);
    assert.deepEqual([s.ageGs, s.ageDraw], [{}, { u9: true }], JSON.stringify(typed));
  }

  // A bout of the group: the tie line and Golden Score tell its limit.
  await saveTimes(page, { gs_u9: '1' });
  await start(page, U9);
  await k.shift(page, -10, 12);
  assert.match(await page.textContent('.winline'), /не дольше 1:00, до первой оценки$/);
  await page.click('[data-act="gs"]');
  assert.equal(await k.toastText(page), 'Golden Score: до 1:00, первая оценка решает схватку');
  assert.equal(await k.clockText(page), '+0:00');

  await settings(page);
  await page.uncheck('#gsShido');
  await page.click('[data-act=saveRules]');
  assert.equal(await k.toastText(page), 'Shido в Golden Score считается, решает третье (Hansoku-make)');
  assert.equal((await k.stored(page)).gsShido, false);
  await page.reload();
  await page.waitForSelector('#gsShido');
  assert.equal(await page.isChecked('#gsShido'), false);
  await page.check('#gsShido');
  await page.click('[data-act=saveRules]');
  assert.deepEqual([(await k.stored(page)).gsShido, await k.toastText(page)], [true, 'Shido в Golden Score решает схватку']);
  assert.deepEqual(page.errors || [], []);
  await give();
});

// A Golden Score bout's regular time is its own, its age group's: on the clock's scale of the
// referee note and its print, in the protocol's tab, its print and its CSV. The default time
// is 2:30 here, so that no group's time is the default by chance, nor 2:00.
const GS_ROWS = [
  { cat: U9, times: { mm_u9: '1,5' }, reg: '1:30', csv: '0:01:30', mark: '1:35' },
  { cat: U15, times: { mm_u15: '4' }, reg: '4:00', csv: '0:04:00', mark: '4:05' },
  { cat: U15, times: { mm_u9: '1,5' }, reg: '2:30', csv: '0:02:30', mark: '2:35', what: 'a group without a time of its own' },
  { cat: OWN, times: { mm_u9: '1,5', mm_u15: '4' }, reg: '2:30', csv: '0:02:30', mark: '2:35', what: 'an own category' },
];

test('a Golden Score bout keeps its own regular time in the note, the protocol, the prints and the CSV', async t => {
  await h.eachRow(t, GS_ROWS, r => r.cat + ' ' + (r.what || JSON.stringify(r.times)), async r => {
    const { page, give } = await fresh('nastroyki');
    await page.fill('#roster', ROSTER);
    await page.click('[data-act=load]');
    await saveTimes(page, Object.assign({ mm: '2,5' }, r.times));
    await start(page, r.cat);
    await page.click('[data-act=go]');
    await page.clock.runFor(245000);
    await page.click('[data-act=gs]');
    await page.click('[data-act=go]');
    await page.clock.runFor(5000);
    await k.sc(page, 'a', 'wa');
    const b = await k.bout(page);
    assert.deepEqual([b.winWhy, mmssOf(b.gsBase)], ['Waza-ari — Golden Score', r.reg]);
    // The note: the Waza-ari stands at its bout-time position, the print heads with the times.
    assert.deepEqual(await page.$$eval('.secnote .tm small', els => els.map(e => e.textContent)), [r.mark]);
    assert.ok((await page.evaluate(() => notePrintHtml())).includes('время схватки ' + r.reg + ' + Golden Score 0:05'));
    await page.click('[data-act=next]');
    await page.evaluate(() => { location.hash = 'protokol'; });
    await page.waitForSelector('.ptbl');
    assert.equal(await page.textContent('.ptbl tbody td:nth-child(7)'), r.reg + ' + GS 0:05');
    assert.ok((await page.evaluate(() => protPrintHtml())).includes('<td>' + r.reg + ' + GS 0:05</td>'));
    const csv = (await page.evaluate(() => protCsvText())).split('\r\n')[1].split(';');
    assert.deepEqual(csv.slice(12, 15), [r.csv, 'да', '0:00:05']);
    assert.deepEqual(page.errors || [], []);
    await give();
  });
});

function mmssOf(ms) {
  const s = Math.round(ms / 1000);
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}
