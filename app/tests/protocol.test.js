// The day's protocol: the row a decided bout leaves when it is replaced, the «Протокол»
// tab, its printed page and the CSV file.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const h = require('./harness');
const { test, before, after } = h.together(4, 'protocol');
const k = require('./core-kit');
const { openStub } = require('./spies');

// T0 is 09:00 UTC, 12:00 in Moscow: the times of day below are Moscow's.
const ZONE = { timezoneId: 'Europe/Moscow' };
let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

async function fresh(stored, hash, init) {
  const ctx = await h.newContext(browser, ZONE);
  if (init) await ctx.addInitScript(init);
  const page = await k.open(ctx, hash || '', stored);
  page.dialogs = [];
  page.answer = true;
  page.on('dialog', d => { page.dialogs.push(d.message()); page.answer ? d.accept(d.defaultValue()) : d.dismiss(); });
  return { ctx, page };
}

const prot = page => page.evaluate(() => S.prot);

// A row as the page writes it; `a`/`b` take partial sides.
function row(over) {
  const o = Object.assign({}, over);
  const side = (s, name) => Object.assign({ name, club: '', sum: '0–0–0', pen: 0 }, o[s]);
  return Object.assign({ no: 1, cat: 'm42', title: 'Юноши 42 кг', win: 'a', why: 'Ippon', reg: 60000, gold: 0, gs: false,
    note: '', ended: k.T0 }, o, { a: side('a', 'Иванов Иван'), b: side('b', 'Петров Пётр') });
}

test('a decided bout replaced by "next" leaves one row with every field', async () => {
  const { ctx, page } = await fresh(k.paired());
  await k.press(page, 'go');
  await page.clock.runFor(20000);
  await k.sc(page, 'a', 'wa');
  await k.sc(page, 'b', 'pen');
  await page.fill('#secnote', 'протест тренера');
  await page.clock.runFor(17000);
  await k.press(page, 'clean', 'a');
  await k.press(page, 'next');
  assert.deepEqual(await prot(page), [{
    no: 3, cat: 'm42', title: 'Юноши 42 кг',
    a: { name: 'Иванов Иван', club: 'Самбо-70', sum: '0–1–0', pen: 0 },
    b: { name: 'Петров Пётр', club: '', sum: '0–0–0', pen: 1 },
    win: 'a', why: 'Ippon — победа', reg: 37000, gold: 0, gs: false, note: 'протест тренера', ended: k.T0 + 37000,
  }]);
  assert.equal((await k.bout(page)).no, 4);
  // Golden Score, without a pair: the regular time and the Golden Score time apart, the colours for
  // names; the category it was fought in, though the list has gone since.
  await page.evaluate(() => { S.cats = []; S.ath = []; render(); });
  await k.intoGoldenScore(page);
  await k.press(page, 'go');
  await page.clock.runFor(40000);
  await k.sc(page, 'b', 'yu');
  await k.press(page, 'next');
  const gs = (await prot(page))[1];
  assert.deepEqual([gs.a.name, gs.b.name, gs.a.club, gs.win, gs.why, gs.reg, gs.gold, gs.gs, gs.no, gs.title],
    ['Белый', 'Синий', '', 'b', 'Yuko — Golden Score', 120000, 40000, true, 4, 'Юноши 42 кг']);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('only a bout still decided when it is replaced leaves a row, by every way of replacing it', async () => {
  const decide = page => k.press(page, 'clean', 'b');
  const cases = [
    ['undecided, "next"', async page => k.press(page, 'next'), 0],
    ['undecided but begun, "next" confirmed', async page => { await k.sc(page, 'a', 'yu'); await k.press(page, 'next'); }, 0],
    ['decided, undone, "next"', async page => { await decide(page); await k.press(page, 'undo'); await k.press(page, 'next'); }, 0],
    ['decided, "next" twice', async page => { await decide(page); await k.press(page, 'next'); await k.press(page, 'next'); }, 1],
    ['decided, "change"', async page => { await decide(page); await k.press(page, 'change'); }, 1],
    ['decided, a pair started over it', async page => {
      await decide(page);
      await page.selectOption('#selA', 'a2');
      await page.selectOption('#selB', 'a1');
      await k.press(page, 'startBout');
    }, 1],
    ['decided, all participants removed', async page => {
      await decide(page);
      await page.click('[data-go=nastroyki]');
      await k.press(page, 'clearAll');
    }, 1],
  ];
  for (const [name, run, rows] of cases) {
    const { ctx, page } = await fresh(k.paired());
    await run(page);
    const list = await prot(page) || [];
    assert.equal(list.length, rows, name);
    if (rows) assert.deepEqual([list[0].no, list[0].win, list[0].a.name, list[0].why], [3, 'b', 'Иванов Иван', 'Ippon — победа'], name);
    assert.deepEqual(page.errors || [], [], name);
    await ctx.close();
  }
});

test('a row survives a reload, reaches the other window, and is cleared only after the question', async () => {
  const { ctx, page } = await fresh(k.paired());
  const other = await k.open(ctx, 'protokol', undefined, true);
  await k.press(page, 'manual');
  await k.judges(page, 'a');
  await k.press(page, 'next');
  await other.waitForFunction(() => Array.isArray(S.prot) && S.prot.length === 1);
  assert.equal(await other.textContent('.ptbl tbody td:nth-child(2) b'), 'Иванов Иван');
  assert.equal((await k.stored(page)).prot.length, 1);
  await page.reload();
  await page.waitForSelector('.desk');
  assert.deepEqual((await prot(page)).map(r => r.why), ['Решение судей']);
  // An older page keeps the list it does not know: the next save writes it back.
  await k.sc(page, 'a', 'yu');
  assert.equal((await k.stored(page)).prot.length, 1);
  page.answer = false;
  await page.click('[data-go=protokol]');
  await k.press(page, 'protClear');
  assert.deepEqual(page.dialogs.slice(-1), ['Очистить протокол (схваток: 1)? Их не вернуть.']);
  assert.equal((await prot(page)).length, 1, 'dismissed: nothing cleared');
  page.answer = true;
  await k.press(page, 'protClear');
  assert.deepEqual([await prot(page), (await k.stored(page)).prot, await k.toastText(page)], [[], [], 'Протокол очищен']);
  await other.waitForFunction(() => S.prot.length === 0);
  assert.equal(await other.textContent('.prot h2'), 'Протокол схваток: 0');
  await ctx.close();
});

test('the tab: rows newest first in groups by category order, winners bold, every value as text', async () => {
  const EVIL = '<img src=x onerror="window.__x=1">&amp;';
  const cats = [{ id: 'm42', title: 'Юноши 42 кг', n: 2 }, { id: 'm46', title: 'Юноши 46 кг', n: 2 }];
  const rows = [
    row({ no: 1, cat: 'm46', title: 'Юноши 46 кг', ended: k.T0 }),
    row({ no: 2, cat: 'gone', title: 'Девушки 40 кг', win: 'b', why: EVIL, ended: 0 }),
    row({ no: 3, cat: 'm42', a: { name: EVIL, club: 'Самбо-70', sum: '1–0–0' }, ended: k.T0 + 90000 }),
    row({ no: 4, cat: 'm46', title: 'Юноши 46 кг', win: 'b', gs: true, reg: 120000, gold: 40000, ended: k.T0 + 3600000 }),
    'not a row',
  ];
  const { ctx, page } = await fresh(Object.assign(k.paired(), { cats, prot: rows }), 'protokol');
  assert.equal(await page.getAttribute('[data-go=protokol]', 'class'), 'tab on');
  const shown = await page.evaluate(() => ({
    head: document.querySelector('.prot h2').textContent,
    buttons: [...document.querySelectorAll('.prot h2 + .row button')].map(b => b.textContent + ' ' + b.dataset.act),
    groups: [...document.querySelectorAll('.prot h3')].map(x => x.textContent),
    cols: [...document.querySelectorAll('.ptbl')[0].querySelectorAll('th')].map(x => x.textContent),
    rows: [...document.querySelectorAll('.ptbl tbody tr')].map(tr => [...tr.children].map(td => td.textContent)),
    bold: [...document.querySelectorAll('.ptbl tbody b')].map(b => b.textContent),
    imgs: document.querySelectorAll('#app img').length,
  }));
  assert.deepEqual(shown.head, 'Протокол схваток: 4');
  assert.deepEqual(shown.buttons, ['Печать protPrint', 'Скачать CSV protCsv', 'Очистить протокол protClear']);
  // Groups in the categories' own order, a category no longer listed by its title among
  // them (once after the listed ones).
  assert.deepEqual(shown.groups, ['Девушки 40 кг 1', 'Юноши 42 кг 1', 'Юноши 46 кг 2']);
  // the Shido counts in a column of their own, as the CSV has them
  assert.deepEqual(shown.cols, ['№', 'Белый', 'Синий', 'Итог', 'Счёт', 'Shido', 'Время', 'Конец']);
  assert.deepEqual(shown.rows, [
    ['2', 'Иванов Иван', 'Петров Пётр', EVIL, '0–0–0 : 0–0–0', '0 : 0', '1:00', ''],
    ['3', EVIL + ' Самбо-70', 'Петров Пётр', 'Ippon', '1–0–0 : 0–0–0', '0 : 0', '1:00', '12:01'],
    ['4', 'Иванов Иван', 'Петров Пётр', 'Ippon', '0–0–0 : 0–0–0', '0 : 0', '2:00 + GS 0:40', '13:00'],
    ['1', 'Иванов Иван', 'Петров Пётр', 'Ippon', '0–0–0 : 0–0–0', '0 : 0', '1:00', '12:00'],
  ]);
  assert.deepEqual(shown.bold, ['Петров Пётр', EVIL, 'Петров Пётр', 'Иванов Иван']);
  assert.equal(shown.imgs, 0);
  // A list that is no list, and an empty one: the card says so; print and CSV have nothing to give.
  for (const p of [7, []]) {
    await page.evaluate(p => { S.prot = p; render(); }, p);
    assert.equal(await page.textContent('.prot h2'), 'Протокол схваток: 0');
    assert.equal(await page.textContent('.prot p.muted'), 'Пока пусто: решённая схватка попадает сюда, когда её сменяет следующая.');
  }
  for (const act of ['protPrint', 'protCsv', 'protClear']) {
    await k.press(page, act);
    assert.equal(await k.toastText(page), 'В протоколе пока нет схваток', act);
  }
  assert.deepEqual([page.dialogs, await page.evaluate(() => window.__x)], [[], undefined]);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// Once the list and the protocol sorted "До 11 лет" before "До 9 лет" and 100 kg before 66 kg.
test('categories in one order on the pair card, the settings, the tab and the print: age, sex, weight as numbers', async () => {
  const T = { 'sen-М-100': 'Мужчины и женщины, М, до 100 кг', 'u11-М-26': 'До 11 лет, М, до 26 кг', 'sen-Ж-plus': 'Мужчины и женщины, Ж, св. 78 кг',
    'u9-М-26': 'До 9 лет, М, до 26 кг', 'sen-М-66': 'Мужчины и женщины, М, до 66 кг', 'sen-М-plus': 'Мужчины и женщины, М, св. 100 кг',
    'own-до 40 кг': 'до 40 кг' };
  const ids = Object.keys(T);
  const ath = ids.map((cat, i) => k.athlete('a' + i, 'N' + i, { cat, catTitle: T[cat] }));
  const want = ['До 9 лет, М, до 26 кг', 'До 11 лет, М, до 26 кг', 'Мужчины и женщины, Ж, св. 78 кг', 'Мужчины и женщины, М, до 66 кг',
    'Мужчины и женщины, М, до 100 кг', 'Мужчины и женщины, М, св. 100 кг', 'до 40 кг'];
  // the stored list as an older page sorted it; the page sorts it again at start
  const cats = ids.map(id => ({ id, title: T[id], n: 1 })).sort((x, y) => new Intl.Collator('ru').compare(x.title, y.title));
  const { ctx, page } = await fresh({ dur: 120, ath, cats, bout: k.boutRec(), prot: ids.map((cat, i) => row({ no: i + 1, cat, title: T[cat] })) }, 'protokol');
  const heads = sel => page.$$eval(sel, hs => hs.map(x => x.firstChild.textContent.trim()));
  assert.deepEqual(await heads('.prot h3'), want);
  const print = await page.evaluate(() => protPrintHtml());
  assert.deepEqual([...print.matchAll(/<h3 class="pgrp">([^<]*) </g)].map(m => m[1]), want);
  await page.evaluate(() => { location.hash = 'pult'; });
  await page.waitForSelector('#selCat');
  assert.deepEqual(await page.$$eval('#selCat option', os => os.slice(1).map(o => o.value)),
    ['u9-М-26', 'u11-М-26', 'sen-Ж-plus', 'sen-М-66', 'sen-М-100', 'sen-М-plus', 'own-до 40 кг']);
  await page.evaluate(() => { location.hash = 'nastroyki'; });
  await page.waitForSelector('.mcard .mpill');
  assert.deepEqual((await page.$$eval('.mcard .mpill', ps => ps.map(p => p.textContent))).map(t => t.replace(/ — 1$/, '')), want);
  await ctx.close();
});

// The screen and the print once left out the Shido counts and the remarks that the CSV
// has, and at 500 px squeezed the name columns to a letter each.
test('the tab and the print show Shido and the remarks; on a phone the table scrolls within its card', async () => {
  const rows = [row({ no: 1, a: { pen: 2 }, b: { pen: 3 }, note: 'травма <1>\nвызов врача' }), row({ no: 2, b: { pen: 1 } })];
  const { ctx, page } = await fresh(Object.assign(k.paired(), { prot: rows }), 'protokol');
  const read = p => p.$$eval('.ptbl tbody tr', trs => trs.map(tr => [...tr.children].map(td => td.textContent).join('|')));
  const want = ['2|Иванов Иван|Петров Пётр|Ippon|0–0–0 : 0–0–0|0 : 1|1:00|12:00',
    '1|Иванов Иван|Петров Пётр|Ippon|0–0–0 : 0–0–0|2 : 3|1:00|12:00', '|Заметки: травма <1>вызов врача'];
  assert.deepEqual(await read(page), want);
  assert.equal(await page.$eval('.pnote td[colspan]', td => [td.colSpan, td.innerHTML].join(' ')), '7 Заметки: травма &lt;1&gt;<br>вызов врача');
  const print = await page.evaluate(() => protPrintHtml());
  const sheet = await ctx.newPage();
  await sheet.setContent(print);
  assert.deepEqual(await read(sheet), want);
  await sheet.close();
  await page.setViewportSize({ width: 500, height: 800 });
  const m = await page.evaluate(() => {
    const box = document.querySelector('.pscroll');
    const name = document.querySelector('.ptbl tbody td:nth-child(2)').getBoundingClientRect().width;
    return { scrolls: box.scrollWidth > box.clientWidth, page: document.documentElement.scrollWidth <= innerWidth, name };
  });
  assert.deepEqual([m.scrolls, m.page], [true, true], 'scrolls within its card, not the page');
  assert.ok(m.name >= 100, 'name column ' + m.name + ' px');
  await h.screenshot(page, 'protocol-500');
  await ctx.close();
});

// A day's thousands of rows are parsed once: a visit after the panel takes back each
// category whose markup is unchanged, and what it shows is what a whole drawing shows, two
// categories of one title and the same rows too.
test('the tab drawn again keeps the unchanged categories and shows what a whole drawing shows', async () => {
  const rows = [row({ no: 1 }), row({ no: 1, cat: 'gone' }), row({ no: 2, cat: 'x', title: 'Юноши 50 кг' }),
    row({ no: 3, cat: 'y', title: 'Юноши 60 кг' })];
  const { ctx, page } = await fresh(Object.assign(k.paired(), { prot: rows }), 'protokol');
  const look = () => page.evaluate(() => {
    const boxes = [...document.querySelectorAll('.prot .pbox')];
    const t = document.createElement('template');
    t.innerHTML = protGroups().map(protBox).join('');
    // The second of two categories drawn alike may be parsed again: only the others count.
    const kept = boxes.map(b => !!b.__seen).filter((x, i) => i !== 1);
    boxes.forEach(b => { b.__seen = true; });
    return { same: boxes.map(b => b.outerHTML).join('') === t.innerHTML, kept,
      groups: boxes.map(b => b.querySelector('h3').textContent) };
  });
  assert.deepEqual(await look(), { same: true, kept: [false, false, false],
    groups: ['Юноши 42 кг 1', 'Юноши 42 кг 1', 'Юноши 50 кг 1', 'Юноши 60 кг 1'] });
  const cases = [
    ['a row more in one category', 'S.prot.push(Object.assign({}, S.prot[2], { no: 5 }))',
      [true, false, true], ['Юноши 42 кг 1', 'Юноши 42 кг 1', 'Юноши 50 кг 2', 'Юноши 60 кг 1']],
    ['nothing changed', '0', [true, true, true], ['Юноши 42 кг 1', 'Юноши 42 кг 1', 'Юноши 50 кг 2', 'Юноши 60 кг 1']],
    ['a category renamed, another gone', 'S.prot.splice(3, 1); S.prot[2].title = S.prot[3].title = "Юноши 55 кг"',
      [true, false], ['Юноши 42 кг 1', 'Юноши 42 кг 1', 'Юноши 55 кг 2']],
    ['a second mat: every table has its column', 'S.prot[0].mat = "Татами 2"', [false, false],
      ['Юноши 42 кг 1', 'Юноши 42 кг 1', 'Юноши 55 кг 2']],
  ];
  for (const [name, change, kept, groups] of cases) {
    await page.click('[data-go="pult"]');
    await page.evaluate(change);
    await page.click('[data-go="protokol"]');
    assert.deepEqual(await look(), { same: true, kept, groups }, name);
  }
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// A fixed table takes its columns' widths from its first row, the head: the fixed columns
// keep their widths in the last row of every category's table, with the mat column too.
test('the columns keep their widths and line up in every category, with a mat column too', async () => {
  const base = [row({ no: 1, a: { club: 'Самбо-70' } }), row({ no: 2, cat: 'x', title: 'Девушки 40 кг', note: 'травма' })];
  const cases = [
    ['one mat', base, [48, null, null, null, 130, 64, 120, 64]],
    ['two mats', base.concat(row({ no: 3, mat: 'Татами 2' })), [48, 96, null, null, null, 130, 64, 120, 64]],
  ];
  for (const [name, rows, want] of cases) {
    const { ctx, page } = await fresh(Object.assign(k.paired(), { prot: rows }), 'protokol');
    const cols = await page.$$eval('.ptbl', ts => ts.map(t => [...[...t.querySelectorAll('tbody tr:not(.pnote)')].pop().children]
      .map(td => { const r = td.getBoundingClientRect(); return [Math.round(r.left), Math.round(r.width)]; })));
    assert.equal(cols.length, 2, name);
    assert.deepEqual(cols[1], cols[0], name + ': the tables line up');
    cols[0].forEach(([x, w], i) => { if (want[i]) assert.equal(w, want[i], name + ': column ' + (i + 1)); });
    assert.deepEqual(page.errors || [], []);
    await ctx.close();
  }
});

// A category's table is laid out only near the window; the space one not yet drawn keeps is
// about what it takes, remarks lines counted: with them left out, a long day's first frame
// laid out categories that then stood out of reach, and the scroll bar jumped on the way.
test('a category not yet drawn keeps about the space it takes once drawn, remarks lines too', async () => {
  // Categories no longer listed, each under its title, in the order of their weights.
  const cat = (kg, over) => row(Object.assign({ cat: 'x' + kg, title: 'Юноши ' + kg + ' кг' }, over));
  const rows = [];
  for (let i = 0; i < 40; i++) rows.push(cat(38), cat(38), cat(46, { note: 'Замечание тренеру' }), cat(50));
  const ctx = await h.newContext(browser, ZONE);
  const page = await k.open(ctx, 'protokol', Object.assign(k.paired(), { prot: rows }), true);
  const frames = () => page.evaluate(() => new Promise(res => requestAnimationFrame(() => requestAnimationFrame(res))));
  await frames();
  const boxes = () => page.$$eval('.pbox', bs => bs.map(b => [b.getBoundingClientRect().height,
    b.querySelector('tbody tr').checkVisibility({ contentVisibilityAuto: true })]));
  const kept = await boxes();
  assert.deepEqual(kept.map(b => b[1]), [true, false, false], 'the first category alone near the window');
  for (const i of [1, 2]) {
    await page.$$eval('.pbox', (bs, i) => bs[i].scrollIntoView(), i);
    await frames();
    const [tall, drawn] = (await boxes())[i];
    assert.ok(drawn, 'drawn once in view');
    assert.ok(Math.abs(kept[i][0] - tall) < tall * 0.1, 'category ' + i + ': kept ' + kept[i][0] + ' px, drawn ' + tall + ' px');
  }
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('«Печать»: the A4 page headed with the date, in the named print window, printed after a pause', async () => {
  const rows = [row({ no: 1 }), row({ no: 2, cat: 'x', title: 'Девушки <40>', why: 'Решение судей', win: 'b' })];
  const { ctx, page } = await fresh(Object.assign(k.paired(), { prot: rows }), 'protokol', openStub('fake'));
  await k.press(page, 'protPrint');
  const before = await page.evaluate(() => window.__opened.map(w => [w.name, w.features, w.closed, w.prints]));
  assert.deepEqual(before, [['veltor-print-judo', 'width=1100,height=800', 1, 0]]);
  await page.clock.runFor(400);
  assert.equal(await page.evaluate(() => window.__opened[0].prints), 1);
  const doc = await page.evaluate(() => {
    const d = new DOMParser().parseFromString(window.__opened[0].html, 'text/html');
    return {
      title: d.title, lang: d.documentElement.lang, h1: d.querySelector('h1').textContent,
      head: d.querySelector('.h').textContent, groups: [...d.querySelectorAll('h3')].map(x => x.textContent),
      rows: [...d.querySelectorAll('tbody tr')].map(tr => tr.children[0].textContent + ' ' + tr.querySelector('b').textContent),
      sig: [...d.querySelectorAll('.sig span')].map(s => s.textContent),
      css: d.querySelector('style').textContent,
    };
  });
  assert.deepEqual([doc.title, doc.lang, doc.h1, doc.head], ['Протокол', 'ru', 'Протокол соревнований', '15.12.2026 · Татами · схваток: 2']);
  // the groups in the categories' order: by title here (no age group), once listed ones first
  assert.deepEqual(doc.groups, ['Девушки <40> 1', 'Юноши 42 кг 1']);
  assert.deepEqual(doc.rows, ['2 Петров Пётр', '1 Иванов Иван']);
  assert.deepEqual(doc.sig, ['Главный судья ________________', 'Главный секретарь ________________']);
  // Upright A4 after the note's landscape rule, in the page's own fonts; where the window
  // does not lay out its sheets, tables break between rows, and a category no longer moves
  // to a page of its own whole (half the pages stood half empty).
  assert.ok(/@page\{size:A4;margin:12mm\}/.test(doc.css) && doc.css.indexOf('size:A4;') > doc.css.indexOf('size:A4 landscape'));
  assert.ok(doc.css.includes('@font-face') && doc.css.includes('tr{break-inside:avoid}') && !doc.css.includes('.pg{break-inside:avoid}'));
  assert.ok(!doc.css.includes('page-break-after'));
  assert.deepEqual(await page.evaluate(() => {
    const d = new DOMParser().parseFromString(window.__opened[0].html, 'text/html');
    return [...d.querySelectorAll('.pg')].map(g => [...g.children].map(c => c.tagName).join(' '));
  }), ['H3 DIV', 'H3 DIV']);
  await ctx.close();
  // A blocked pop-up: a message, and nothing else.
  const blocked = await fresh(Object.assign(k.paired(), { prot: rows }), 'protokol', openStub('null'));
  await k.press(blocked.page, 'protPrint');
  assert.equal(await k.toastText(blocked.page), 'Браузер не дал открыть окно печати');
  await blocked.ctx.close();
});

// A day of `n` bouts over `cats` categories, the same on every run: names and clubs of the
// lengths a list has, some long, a few remarks, two names without a place to break.
function day(n, cats) {
  const rnd = k.seeded(7), pick = l => l[Math.floor(rnd() * l.length)];
  const SUR = ['Иванов', 'Петров', 'Сидоров', 'Кузнецов', 'Смирнов', 'Волков', 'Зайцев', 'Ахмедов', 'Ли', 'Ким', 'Попов',
    'Лебедев', 'Морозов', 'Новиков', 'Фёдоров', 'Константинопольский'];
  const NAM = ['Иван', 'Пётр', 'Артём', 'Лев', 'Максимилиан', 'Тимур', 'Александр', 'Ян', 'Мирон'];
  const CLUB = ['', 'Самбо-70', 'Юность', 'СШОР №1', 'Динамо', 'Витязь', 'ДЮСШ №2 г. Подольска', 'Сибирь'];
  const WHY = ['Ippon', 'Waza-ari awasete ippon', 'Решение судей', 'Yuko — Golden Score', 'Hansoku-make (3 shido)', 'Waza-ari'];
  const side = () => ({ name: pick(SUR) + ' ' + pick(NAM), club: pick(CLUB), sum: '0–1–0', pen: Math.floor(rnd() * 3) });
  const rows = Array.from({ length: n }, (x, i) => row({ no: i + 1, cat: 'c' + (i % cats), title: 'Юноши ' + (30 + 2 * (i % cats)) + ' кг',
    win: rnd() < 0.5 ? 'a' : 'b', why: pick(WHY), reg: 60000 + Math.floor(rnd() * 60000), ended: k.T0 + i * 60000,
    note: rnd() < 0.03 ? 'травма, вызов врача' : '', a: side(), b: side() }));
  rows[5].a.name = 'Оченьдлиннаяфамилиябезпробеловнигдекакнивертиее';
  rows[6].b.club = 'Клубсназваниемдлиннеестолбцабезединогопробела';
  return { rows, cats: Array.from({ length: cats }, (x, c) => ({ id: 'c' + c, title: 'Юноши ' + (30 + 2 * c) + ' кг', n: 2 })) };
}

// Read back as printed: the print window's own document as a PDF, its text by poppler.
test('the day on A4: 1,000 bouts over 30 categories on 30 pages at most, numbered, a category running on under its title', async () => {
  const { rows, cats } = day(1000, 30);
  const { ctx, page } = await fresh(Object.assign(k.paired(), { cats, prot: rows }), 'protokol');
  const popup = ctx.waitForEvent('page');
  await k.press(page, 'protPrint');
  const sheet = await popup;
  await page.clock.runFor(400);
  await sheet.waitForFunction(() => document.querySelector('.sheet') && !document.querySelector('.flow'));
  // The order of the bouts as the page writes them, before they are laid out.
  const want = await page.evaluate(() => [...new DOMParser().parseFromString(protPrintHtml(), 'text/html')
    .querySelectorAll('tbody tr:not(.pnote)')].map(tr => tr.firstChild.textContent));
  const laid = await sheet.evaluate(() => {
    const seen = new Set();
    const parts = [];
    let bad = [];
    [...document.querySelectorAll('.sheet')].forEach((sh, i) => {
      const sf = sh.querySelector('.sf');
      if (sf.scrollHeight > sf.clientHeight) bad.push('sheet ' + (i + 1) + ' overflows');
      [...sf.querySelectorAll('.pg')].forEach((pg, j) => {
        const h3 = pg.querySelector('h3').textContent;
        const title = h3.replace(/ (\d+|\(продолжение\))$/, '');
        parts.push({ sheet: i + 1, first: j === 0, h3, again: seen.has(title), rows: pg.querySelectorAll('tbody tr:not(.pnote)').length });
        seen.add(title);
      });
    });
    for (const td of document.querySelectorAll('.sheet td')) if (td.scrollWidth > td.clientWidth) bad.push('wide: ' + td.textContent);
    for (const tr of document.querySelectorAll('.sheet tr.pnote')) if (!tr.previousElementSibling) bad.push('remarks apart from their bout');
    return { parts, bad, sheets: document.querySelectorAll('.sheet').length,
      order: [...document.querySelectorAll('.sheet tbody tr:not(.pnote)')].map(tr => tr.firstChild.textContent),
      long: [...document.querySelectorAll('.sheet td')].filter(td => /Оченьдлинная|Клубсназванием/.test(td.textContent))
        .map(td => Math.round(td.getBoundingClientRect().height)) };
  });
  assert.deepEqual(laid.bad, []);
  assert.deepEqual(laid.order, want, 'every bout once, in the order of the tab');
  assert.ok(laid.long.every(px => px > 30), 'the unbroken names wrap within their column: ' + laid.long);
  assert.ok(laid.parts.every(p => p.rows > 0), 'no title without a row under it');
  assert.ok(laid.parts.filter(p => p.sheet === 1)[0].rows >= 20, 'page 1 holds bouts');
  for (const p of laid.parts) {
    assert.equal(p.h3.endsWith(' (продолжение)'), p.again, p.h3 + ' on page ' + p.sheet);
    if (p.again) assert.ok(p.first, 'a category runs on at the top of the next page: ' + p.h3);
  }
  const more = laid.parts.filter(p => p.again).length;
  assert.ok(more > 10, 'categories run on from page to page: ' + more);

  const file = path.join(h.ARTIFACTS, 'protocol-day.pdf');
  fs.mkdirSync(h.ARTIFACTS, { recursive: true });
  fs.writeFileSync(file, await sheet.pdf({ preferCSSPageSize: true, printBackground: true }));
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);
  assert.equal(pages, laid.sheets, 'a sheet a page');
  assert.ok(pages <= 30, pages + ' pages');
  const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).split('\f').slice(0, pages);
  text.forEach((t, i) => assert.match(t, new RegExp('стр\\. ' + (i + 1) + ' из ' + pages + '\\s*$'), 'page ' + (i + 1)));
  assert.match(text[0], /Протокол соревнований[\s\S]*Юноши 30 кг 34/);
  assert.equal(text.join('').split('(продолжение)').length - 1, more);
  // Looked at: the first two pages as pictures.
  execFileSync('pdftoppm', ['-r', '60', '-f', '1', '-l', '2', '-png', file, path.join(h.ARTIFACTS, 'protocol-day')]);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// A small RFC 4180 reader with ";" between fields: what a spreadsheet makes of the file.
function readCsv(text) {
  const rows = [];
  let rec = [], f = '', q = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (q) {
      if (c === '"' && text[i + 1] === '"') { f += '"'; i++; } else if (c === '"') q = false; else f += c;
    } else if (c === '"' && f === '') q = true;
    else if (c === ';') { rec.push(f); f = ''; }
    else if (c === '\r' && text[i + 1] === '\n') { rec.push(f); rows.push(rec); rec = []; f = ''; i++; }
    else if (c === '\r' || c === '\n') throw new Error('a bare line break outside quotes at ' + i);
    else f += c;
  }
  if (f !== '' || rec.length) throw new Error('the last line has no CRLF');
  return rows;
}

test('«Скачать CSV»: UTF-8 with a BOM, ";", CRLF, quoted fields, formulas written as text', async () => {
  const rows = [
    row({ no: 5, a: { name: 'Ким; Ли', club: 'Клуб "Тигр"', sum: '1–0–0' }, b: { name: '=HYPERLINK("http://x")', club: '+7 999', pen: 2 },
      note: 'травма\nвызов врача', ended: k.T0 + 90000 }),
    row({ no: 6, title: '', win: 'b', why: 'Shido — Golden Score', gs: true, reg: 120000, gold: 65000, ended: 0,
      a: { name: '-1', club: '@clubs' }, b: { name: '\tТаб' }, note: 'строка\r\nвторая' }),
  ];
  const { ctx, page } = await fresh(Object.assign(k.paired(), { prot: rows }), 'protokol');
  const [dl] = await Promise.all([page.waitForEvent('download'), k.press(page, 'protCsv')]);
  assert.equal(dl.suggestedFilename(), 'protokol-2026-12-15.csv');
  const bytes = fs.readFileSync(await dl.path());
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const text = bytes.subarray(3).toString('utf8');
  const HEAD = 'Категория;№;Белый;Клуб белого;Синий;Клуб синего;Победитель;Причина;Счёт белого;Счёт синего;' +
    'Shido белого;Shido синего;Время;Golden Score;Время Golden Score;Окончена;Заметки\r\n';
  assert.ok(text.startsWith(HEAD), text.slice(0, 200));
  assert.ok(text.includes(';"Ким; Ли";"Клуб ""Тигр""";"\'=HYPERLINK(""http://x"")";\'+7 999;'), 'quoted, quotes doubled, formulas as text');
  assert.deepEqual(readCsv(text), [HEAD.slice(0, -2).split(';'),
    ['Юноши 42 кг', '5', 'Ким; Ли', 'Клуб "Тигр"', '\'=HYPERLINK("http://x")', '\'+7 999', 'Ким; Ли', 'Ippon',
      '1–0–0', '0–0–0', '0', '2', '0:01:00', 'нет', '', '15.12.2026 12:01', 'травма\nвызов врача'],
    ['', '6', '\'-1', '\'@clubs', '\'\tТаб', '', '\'\tТаб', 'Shido — Golden Score',
      '0–0–0', '0–0–0', '0', '0', '0:02:00', 'да', '0:01:05', '', 'строка\r\nвторая']]);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// A draw at the Golden Score limit of a youth group, reached on the panel: the note, the
// row, the tab, the print and the CSV name no winner and give the reason.
test('a draw read back: the note, the row, the tab, the print and the CSV', async () => {
  const cat = { cat: 'u11-М-30', catTitle: 'До 11 лет, М, до 30 кг' };
  const seed = Object.assign(k.paired({ cat: cat.cat, time: { dur: 120000, left: 1000, run: false, at: 0 }, log: [{ e: 'hajime', at: 0 }] }), {
    ath: [k.athlete('a1', 'Иванов Иван', Object.assign({ club: 'Самбо-70' }, cat)), k.athlete('a2', 'Петров Пётр', cat)],
    cats: [{ id: cat.cat, title: cat.catTitle, n: 2 }], ageGs: { u11: 60 }, ageDraw: { u11: true } });
  const { ctx, page } = await fresh(seed, '', openStub('fake'));
  await page.keyboard.press('Space');
  await page.clock.runFor(1250);
  await page.keyboard.press('KeyG');
  await page.keyboard.press('Space');
  await page.clock.fastForward(58000);
  await page.clock.runFor(2250);
  assert.deepEqual(await page.$$eval('.secnote td.res', tds => tds.map(td => td.textContent)), ['Ничья (Hikiwake)', 'Ничья (Hikiwake)']);
  // A reload reads the draw back as a draw: loading completes a stored bout, and keeps it.
  await k.stored(page);
  await page.reload();
  await page.waitForSelector('.secnote td.res');
  assert.equal((await k.bout(page)).win, 'draw');
  const tod = (await k.bout(page)).log.at(-1).tod;
  await k.press(page, 'next');
  const side = (name, club) => ({ name, club, sum: '0–0–0', pen: 0 });
  assert.deepEqual(await prot(page), [{ no: 3, cat: cat.cat, title: cat.catTitle, a: side('Иванов Иван', 'Самбо-70'),
    b: side('Петров Пётр', ''), win: 'draw', why: 'Ничья (Hikiwake)', reg: 120000, gold: 60000, gs: true, note: '', ended: tod }]);
  const hhmm = await page.evaluate(t => dayParts(t).slice(3).join(':'), tod);

  await page.click('[data-go=protokol]');
  const tab = await page.evaluate(() => ({
    cells: [...document.querySelectorAll('.ptbl tbody td')].map(td => td.textContent),
    bold: document.querySelectorAll('.ptbl tbody b').length,
  }));
  assert.deepEqual(tab, { cells: ['3', 'Иванов Иван Самбо-70', 'Петров Пётр', 'Ничья (Hikiwake)', '0–0–0 : 0–0–0', '0 : 0',
    '2:00 + GS 1:00', hhmm], bold: 0 });
  await k.press(page, 'protPrint');
  const printed = await page.evaluate(() => {
    const d = new DOMParser().parseFromString(window.__opened[0].html, 'text/html');
    return [[...d.querySelectorAll('tbody td')].map(td => td.textContent)[3], d.querySelectorAll('tbody b').length];
  });
  assert.deepEqual(printed, ['Ничья (Hikiwake)', 0]);
  const [dl] = await Promise.all([page.waitForEvent('download'), k.press(page, 'protCsv')]);
  const csv = readCsv(fs.readFileSync(await dl.path()).subarray(3).toString('utf8'));
  const col = name => csv[1][csv[0].indexOf(name)];
  assert.deepEqual(['Победитель', 'Причина', 'Белый', 'Синий', 'Golden Score', 'Время Golden Score'].map(col),
    ['', 'Ничья (Hikiwake)', 'Иванов Иван', 'Петров Пётр', 'да', '0:01:00']);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// The tab's click drew the whole protocol, and the hashchange that followed drew it again:
// a day's protocol cost twice its drawing. Counted here are the times the card is put into
// the screen: once per visit, whichever way the visit comes (tab, address, back and forward).
test('the «Протокол» tab is drawn once per visit, by its click, the address and the history', async () => {
  const rows = Array.from({ length: 30 }, (x, i) => row({ no: i + 1 }));
  const COUNT = `(() => {
    window.__drawn = 0;
    addEventListener('DOMContentLoaded', () => new MutationObserver(list => {
      for (const m of list) for (const n of m.addedNodes) if (n.nodeType === 1 && n.querySelector('.prot')) window.__drawn++;
    }).observe(document.getElementById('app'), { childList: true }));
  })()`;
  // The real clock: the visits wait for frames and timers.
  const ctx = await h.newContext(browser, ZONE);
  await ctx.addInitScript(COUNT);
  const page = await k.open(ctx, '', Object.assign(k.paired(), { prot: rows }), true);
  // Until the hash has changed and a frame has passed: a second drawing would have come by then.
  const visit = how => page.evaluate(async how => {
    window.__drawn = 0;
    const hashed = new Promise(res => addEventListener('hashchange', res, { once: true }));
    if (how === 'tab') document.querySelector('[data-go="protokol"]').click();
    else if (how === 'address') location.hash = 'protokol';
    else history.forward();
    await hashed;
    await new Promise(res => requestAnimationFrame(() => setTimeout(res, 50)));
    return [window.__drawn, document.querySelectorAll('.ptbl tbody tr').length];
  }, how);
  const leave = how => page.evaluate(async how => {
    const hashed = new Promise(res => addEventListener('hashchange', res, { once: true }));
    if (how === 'back') history.back();
    else document.querySelector('[data-go="pult"]').click();
    await hashed;
    return document.querySelectorAll('.prot').length;
  }, how);
  for (const [how, back] of [['tab', 'tab'], ['tab', 'back'], ['forward', 'tab'], ['address', 'back']]) {
    assert.deepEqual(await visit(how), [1, 30], how);
    assert.equal(await leave(back), 0, 'the panel again after ' + back);
  }
  // A click on the tab in place draws it again (there is no hashchange): still once.
  await page.evaluate(() => { location.hash = 'protokol'; });
  await page.waitForSelector('.prot');
  assert.equal(await page.evaluate(async () => {
    window.__drawn = 0;
    document.querySelector('[data-go="protokol"]').click();
    await new Promise(res => setTimeout(res, 50));
    return window.__drawn;
  }), 1);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});
