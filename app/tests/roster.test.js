// Reading a pasted participants list, the category list, the pair card and the
// list actions, in the real page with the year fixed at 2026.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const { test, before, after } = h.together(4, 'roster');
const { launch, newContext, openPage, storedState } = h;

const T0 = Date.UTC(2026, 5, 1, 10, 0, 0);
let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

async function open(hash, seed) {
  const ctx = await newContext(browser);
  const page = await openPage(ctx, hash, Object.assign({ time: T0 }, seed ? storedState(seed) : {}));
  await page.waitForSelector('.pulthead');
  return page;
}

const parse = (page, text) => page.evaluate(t => parseRoster(t), text);
const pick = a => ({ name: a.name, year: a.year, kg: a.kg, sex: a.sex, club: a.club, cat: a.cat, catTitle: a.catTitle, sort: a.sort });
const state = page => page.evaluate(() => JSON.parse(JSON.stringify(S)));
const toastText = page => page.evaluate(() => { const t = document.getElementById('toast'); return t ? t.textContent : null; });

async function loadList(page, text, act) {
  await page.evaluate(() => { location.hash = 'nastroyki'; });
  await page.waitForSelector('#roster');
  // Set as a paste would: typing a long list key by key is not what a user does.
  await page.$eval('#roster', (el, t) => { el.value = t; }, text);
  await page.click(`[data-act=${act || 'load'}]`);
}

test('roster lines become athletes by the token rules', async () => {
  const page = await open('');
  const M = (name, year, kg, sex, club, cat, catTitle, sort) => ({ name, year, kg, sex, club, cat, catTitle, sort });
  const rows = [
    ['Иванов Иван, 2014, М, 32, Самбо-70', M('Иванов Иван', 2014, 32, 'М', 'Самбо-70', 'u13-М-34', 'До 13 лет, М, до 34 кг', 34)],
    ['Петрова Анна; 2010; ж; 70', M('Петрова Анна', 2010, 70, 'Ж', '', 'u18-Ж-70', 'До 18 лет, Ж, до 70 кг', 70)],
    ['Петрова Анна; 2010; ж; 71', M('Петрова Анна', 2010, 71, 'Ж', '', 'u18-Ж-plus', 'До 18 лет, Ж, св. 70 кг', 70.5)],
    ['Сидоров', M('Сидоров', '', '', 'М', '', 'u13-М-31', 'До 13 лет, М, до 31 кг', 31)],
    ['Козлов Олег, до 40 кг, 2013', M('Козлов Олег', 2013, '', 'М', '', 'own-до 40 кг', 'до 40 кг', 40)],
    ['Иванов, до40, 2013', M('Иванов', 2013, '', 'М', 'до40', 'u15-М-38', 'До 15 лет, М, до 38 кг', 38)],
    ['Орлов, 1899, 1000', M('Орлов', '', '', 'М', '1899', 'u13-М-31', 'До 13 лет, М, до 31 кг', 31)],
    ['Белов, 100.5', M('Белов', '', 100.5, 'М', '', 'u13-М-plus', 'До 13 лет, М, св. 66 кг', 66.5)],
    ['Белов, 75.25', M('Белов', '', '', 'М', '75.25', 'u13-М-31', 'До 13 лет, М, до 31 кг', 31)],
    ['Лебедева, F', M('Лебедева', '', '', 'Ж', '', 'u13-Ж-27', 'До 13 лет, Ж, до 27 кг', 27)],
    ['Лебедев, W', M('Лебедев', '', '', 'М', 'W', 'u13-М-31', 'До 13 лет, М, до 31 кг', 31)],
    ['Смирнов, 14, М, 35', M('Смирнов', '', 14, 'М', '35', 'u13-М-31', 'До 13 лет, М, до 31 кг', 31)],
    // latin sex letters, a second year-like token, an age under 5 and a future year
    ['Ким, m, 2000, 2001, x, y', M('Ким', 2000, '', 'М', '2001', 'sen-М-60', 'Мужчины и женщины, М, до 60 кг', 60)],
    ['Малыш, 2023, 15', M('Малыш', 2023, 15, 'М', '', 'sen-М-60', 'Мужчины и женщины, М, до 60 кг', 60)],
    ['Будущий, 2030, f, 90', M('Будущий', 2030, 90, 'Ж', '', 'sen-Ж-plus', 'Мужчины и женщины, Ж, св. 78 кг', 78.5)],
    ['Ноль, 0, 2015, 30', M('Ноль', 2015, 30, 'М', '', 'u13-М-31', 'До 13 лет, М, до 31 кг', 31)],
    ['constructor, toString', M('constructor', '', '', 'М', 'toString', 'u13-М-31', 'До 13 лет, М, до 31 кг', 31)],
  ];
  for (const [line, want] of rows) {
    const r = await parse(page, line);
    assert.equal(r.ok.length, 1, line);
    assert.deepEqual(pick(r.ok[0]), want, line);
    assert.match(r.ok[0].id, /^a[0-9a-z]{1,7}$/);
  }
  assert.deepEqual(Object.keys((await parse(page, 'Сидоров')).ok[0]),
    ['id', 'name', 'year', 'kg', 'sex', 'club', 'cat', 'catTitle', 'sort']);
  const r = await parse(page, '2012, М, 40\r\n\r\n   \n  Сидоров  \n;;,\t');
  assert.deepEqual(r.bad, ['2012, М, 40', ';;,']);
  assert.equal(r.ok.length, 1);
});

test('tabs, semicolons and runs of separators read like commas', async () => {
  const page = await open('');
  const want = { name: 'Петров Пётр', year: 2012, kg: 40, sex: 'М', club: 'Динамо' };
  for (const line of ['Петров Пётр\t2012\tМ\t40\tДинамо', 'Петров Пётр;2012;М;40;Динамо',
    '\tПетров Пётр;; 2012 ;\t\tМ,,  40,\t Динамо;', 'Петров Пётр,2012,М,40,Динамо']) {
    const a = (await parse(page, line)).ok[0];
    assert.deepEqual({ name: a.name, year: a.year, kg: a.kg, sex: a.sex, club: a.club }, want, JSON.stringify(line));
  }
});

test('a decimal comma in a field of its own stays in the weight', async () => {
  const page = await open('');
  const rows = [
    // [line, weight, club]
    ['Иванов, 2014, М, 32,5, Самбо', 32.5, 'Самбо'],
    ['Иванов,2014,М,32,5,Самбо', 32.5, 'Самбо'],
    ['Иванов; 2014; 32,5', 32.5, ''],
    ['Иванов\t32,5\tСамбо', 32.5, 'Самбо'],
    ['Иванов, 32, 5', 32, '5'],
    ['Иванов, 32,55', 32, '55'],
    ['Иванов, 1234,5', 5, '1234'],
    ['Иванов, 40, 32,5', 40, '32,5'],
    ['Иванов, Самбо 32,5', 5, 'Самбо 32'],
  ];
  for (const [line, kg, club] of rows) {
    const a = (await parse(page, line)).ok[0];
    assert.deepEqual([a.kg, a.club], [kg, club], line);
  }
  // The single-participant form joins its fields with ", ": a typed decimal comma survives.
  await page.evaluate(() => { location.hash = 'nastroyki'; });
  await page.fill('#one_n', 'Смирнов');
  await page.fill('#one_y', '2014');
  await page.fill('#one_k', '32,5');
  await page.fill('#one_c', 'Самбо');
  await page.click('[data-act=addOne]');
  const s = await state(page);
  assert.deepEqual([s.ath[0].kg, s.ath[0].club, s.ath[0].cat], [32.5, 'Самбо', 'u13-М-34']);
  assert.equal(await toastText(page), 'Добавлен: Смирнов');
  // Shown with the decimal comma, stored as a number: the settings list and the pair card.
  assert.equal(await page.$eval('.mtbl tbody tr td:nth-child(4)', td => td.textContent), '32,5');
  await page.evaluate(() => { location.hash = 'pult'; });
  await page.selectOption('#selCat', 'u13-М-34');
  assert.equal(await page.$eval('#selA option:nth-child(2)', o => o.textContent), 'Смирнов · Самбо · 32,5 кг');
});

// Once in plain collation order ("До 11 лет" before "До 7 лет", 100 kg before 60 kg):
// now by age group, sex and weight as numbers, own categories after the age groups.
test('categories: one per id, counted, in order of age group, sex and weight', async () => {
  const page = await open('');
  await loadList(page, [
    'А1, 2020, 20', // age 6: До 7 лет
    'А2, 2017, 20', // age 9: До 11 лет
    'Б1, 2000, 60', 'Б2, 2000, 100', 'Б3, 2000, 101', 'Б4, 2000, Ж, 60',
    'В1, до 40 кг', 'В2, До 40 кг', 'В3, ДО 40 КГ', 'Б5, 2000, 95',
  ].join('\n'));
  const s = await state(page);
  assert.deepEqual(s.cats.map(c => [c.title, c.n]), [
    ['До 7 лет, М, до 20 кг', 1],
    ['До 11 лет, М, до 26 кг', 1],
    ['Мужчины и женщины, Ж, до 63 кг', 1],
    ['Мужчины и женщины, М, до 60 кг', 1],
    ['Мужчины и женщины, М, до 100 кг', 2],
    ['Мужчины и женщины, М, св. 100 кг', 1],
    ['до 40 кг', 3],
  ]);
  const own = s.ath.filter(a => a.name[0] === 'В');
  assert.deepEqual(own.map(a => [a.cat, a.catTitle]),
    [['own-до 40 кг', 'до 40 кг'], ['own-до 40 кг', 'До 40 кг'], ['own-до 40 кг', 'ДО 40 КГ']]);
  assert.equal(await toastText(page), 'Загружено: 10');
});

test('equal category titles keep the order of first appearance', async () => {
  const ath = [['x2', 'Т'], ['x1', 'Т'], ['x0', 'А'], ['x2', 'Т']].map(([cat, catTitle], i) =>
    ({ id: 'a' + i, name: 'N' + i, year: '', kg: '', sex: 'М', club: '', cat, catTitle, sort: 0 }));
  const page = await open('', { ath });
  assert.deepEqual((await state(page)).cats, [{ id: 'x0', title: 'А', n: 1 }, { id: 'x2', title: 'Т', n: 2 },
    { id: 'x1', title: 'Т', n: 1 }]);
});

// A window's first collator loads the collation data, a tenth of a cold start: a stored day
// of standard categories (both sexes, the sex letters compare by their codes) sorts without
// one; an own category's title still takes the collator, made then.
test('a cold start sorts standard categories without a collator; own titles get one when compared', async () => {
  const ath = ['u13-М-34', 'u11-Ж-28', 'u13-Ж-27', 'u11-М-30', 'u13-М-31', 'u11-Ж-26'].map((cat, i) =>
    ({ id: 'a' + i, name: 'N' + i, year: '', kg: '', sex: cat.includes('Ж') ? 'Ж' : 'М', club: '', cat, catTitle: cat, sort: 0 }));
  const seed = storedState({ ath, cats: [] });
  const page = await openPage(await newContext(browser), '', { time: T0, init: seed.init + `;{
    const C = Intl.Collator;
    window.__colls = 0;
    Intl.Collator = function (...a) { window.__colls++; return new C(...a); };
  }` });
  await page.waitForSelector('.pulthead');
  assert.deepEqual(await page.evaluate(() => [S.cats.map(c => c.id), window.__colls]),
    [['u11-Ж-26', 'u11-Ж-28', 'u11-М-30', 'u13-Ж-27', 'u13-М-31', 'u13-М-34'], 0]);
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('#selCat option')].length), 7);
  const own = await page.evaluate(() => {
    S.ath = S.ath.concat([['own-b', 'Ёжики'], ['own-a', 'Ежи'], ['own-c', 'Группа 10'], ['own-d', 'Группа 9']]
      .map(([cat, catTitle], i) => ({ id: 'o' + i, name: 'O' + i, cat, catTitle })));
    rebuildCats();
    return [S.cats.slice(6).map(c => c.title), window.__colls];
  });
  assert.deepEqual(own, [['Группа 9', 'Группа 10', 'Ежи', 'Ёжики'], 1]);
});

test('load, add to the list, skipped lines, failures keep the text', async () => {
  const page = await open('');
  await loadList(page, 'Иванов, 2014, 32\n2012, М, 40\nПетров, 2014, 33');
  assert.equal(await toastText(page), 'Загружено: 2, пропущено: 1');
  assert.equal(await page.inputValue('#roster'), '');
  await loadList(page, 'Сидоров, 2014, 34', 'loadAdd');
  let s = await state(page);
  assert.deepEqual(s.ath.map(a => a.name), ['Иванов', 'Петров', 'Сидоров']);
  assert.deepEqual(s.cats, [{ id: 'u13-М-34', title: 'До 13 лет, М, до 34 кг', n: 3 }]);
  assert.equal(await toastText(page), 'Загружено: 1');

  await loadList(page, '2012, М\n\n40');
  assert.equal(await toastText(page), 'Ничего не разобрал — проверьте строки');
  assert.equal(await page.inputValue('#roster'), '2012, М\n\n40');
  assert.equal((await state(page)).ath.length, 3);

  await page.click('[data-act=addOne]');
  assert.equal(await toastText(page), 'Напишите фамилию');
  await page.fill('#one_n', '2014');
  await page.click('[data-act=addOne]');
  assert.equal(await toastText(page), 'Ничего не разобрал — проверьте строки');

  await page.click('tr:has-text("Петров") [data-act=del]');
  s = await state(page);
  assert.deepEqual(s.ath.map(a => a.name), ['Иванов', 'Сидоров']);
  assert.equal(s.cats[0].n, 2);
  assert.equal((await h.stored(page)).ath.length, 2);

  // Replacing a loaded list asks first; declined, the list and the pasted text stay.
  const asked = [];
  page.once('dialog', d => { asked.push([d.type(), d.message()]); d.dismiss(); });
  await loadList(page, 'Козлов, 2000, 70');
  assert.deepEqual(asked, [['confirm', 'Заменить загруженных участников (2) новым списком?']]);
  assert.deepEqual((await state(page)).ath.map(a => a.name), ['Иванов', 'Сидоров']);
  assert.equal(await page.inputValue('#roster'), 'Козлов, 2000, 70');
  page.once('dialog', d => d.accept());
  await page.click('[data-act=load]');
  assert.deepEqual((await state(page)).ath.map(a => a.name), ['Козлов']);
  assert.equal(await page.inputValue('#roster'), '');
});

test('a 10,000-line spreadsheet paste with junk loads and draws', async () => {
  const page = await open('');
  const lines = [];
  for (let i = 0; i < 10000; i++) {
    lines.push(i % 10 === 9 ? '2012\t\tМ' : `Борец <b>${i}</b>\t${2005 + i % 15}\t${i % 2 ? 'Ж' : 'М'}\t${20 + i % 70}\tКлуб "${i % 7}"`);
  }
  await loadList(page, lines.join('\r\n'));
  assert.equal(await toastText(page), 'Загружено: 9000, пропущено: 1000');
  assert.equal(await page.locator('.mtbl tbody tr').count(), 9000);
  assert.equal(await page.locator('.mtbl b').first().textContent(), 'Борец <b>0</b>');
  await page.evaluate(() => { location.hash = 'pult'; });
  await page.waitForSelector('#selCat');
  const cats = await page.evaluate(() => S.cats.length);
  assert.equal(await page.locator('#selCat option').count(), cats + 1);
});

test('pair card: choose a category and a pair, refusals, and the bout it starts', async () => {
  const page = await open('');
  await loadList(page, 'Иванов, 2014, 32, Самбо\nПетров, 2014, 33\nСидоров, 2014, 34, Динамо\nКозлов, 2000, 70');
  await page.evaluate(() => { location.hash = 'pult'; });
  await page.waitForSelector('.pickcard');
  assert.equal(await page.locator('.op.one').count(), 0);
  assert.equal(await page.textContent('.pickcard p.muted'),
    'Выберите категорию — в белом и синем появятся участники этого веса.');
  assert.deepEqual(await page.locator('#selCat option').allTextContents(),
    // «Мужчины и женщины» named short, so that the closed list shows the weight class
    ['— выберите —', 'До 13 лет, М, до 34 кг (3)', 'Взрослые, М, до 73 кг (1)']);

  await page.selectOption('#selCat', 'u13-М-34');
  assert.deepEqual(await page.locator('#selA option').allTextContents(),
    ['— выберите —', 'Иванов · Самбо · 32 кг', 'Петров · 33 кг', 'Сидоров · Динамо · 34 кг']);
  // Side a is white everywhere else: the card once called it «Красный».
  assert.equal(await page.textContent('.pickcard label.mf.red'), 'Белый');
  assert.equal(await page.textContent('.pickcard label.mf.blue'), 'Синий');

  await page.click('[data-act=startBout]');
  assert.equal(await toastText(page), 'Выберите обоих участников');
  const ids = (await state(page)).ath.map(a => a.id);
  await page.selectOption('#selA', ids[1]);
  await page.click('[data-act=startBout]');
  assert.equal(await toastText(page), 'Выберите обоих участников');
  await page.selectOption('#selA', ids[1]);
  await page.selectOption('#selB', ids[1]);
  await page.click('[data-act=startBout]');
  assert.equal(await toastText(page), 'Это один и тот же участник');
  assert.equal((await state(page)).bout.a, null);

  await page.evaluate(() => { S.no = 7; S.dur = 180; });
  await page.selectOption('#selA', ids[2]);
  await page.selectOption('#selB', ids[0]);
  await page.click('[data-act=startBout]');
  const b = (await state(page)).bout;
  assert.deepEqual([b.cat, b.a, b.b, b.no, b.time.dur, b.time.left, b.time.run, b.log.length],
    ['u13-М-34', ids[2], ids[0], 7, 180000, 180000, false, 0]);
  // The lists are free again for the next pair, none of it unavailable.
  assert.deepEqual([await page.inputValue('#selA'), await page.inputValue('#selB')], ['', '']);
  assert.equal(await page.locator('.pickcard option[disabled]').count(), 0);
  assert.equal(await page.textContent('.pside.a h2'), 'Сидоров');
});

// The lists pick the next pair: the bout on the mat keeps its pair, category and all.
test('another category in the lists during a bout leaves the bout whole', async () => {
  const page = await open('');
  await loadList(page, 'Иванов, 2014, 32\nПетров, 2014, 33\nКозлов, 2000, 70');
  await page.evaluate(() => { location.hash = 'pult'; });
  await page.selectOption('#selCat', 'u13-М-34');
  const ids = (await state(page)).ath.map(a => a.id);
  await page.selectOption('#selA', ids[0]);
  await page.selectOption('#selB', ids[1]);
  await page.click('[data-act=startBout]');
  await page.click('.mainbtn');
  await page.clock.runFor(3000);
  await page.click('.pside.a [data-act=sc][data-k=wa][data-d="1"]');
  const before = (await state(page)).bout;
  const lists = () => page.evaluate(() => ['#selA', '#selB'].map(q => [...$(q).options].slice(1)
    .map(o => o.textContent + (o.selected ? ' (chosen)' : '') + (o.disabled ? ' (off)' : ''))));
  await page.selectOption('#selCat', 'sen-М-73');
  assert.deepEqual((await state(page)).bout, before);
  assert.deepEqual([await state(page).then(s => s.pick), await lists()], ['sen-М-73', [['Козлов · 70 кг'], ['Козлов · 70 кг']]]);
  assert.equal(await page.textContent('.ophead b'), 'До 13 лет, М, до 34 кг');
  // Back in the bout's own category: its athletes to choose from, none chosen.
  await page.selectOption('#selCat', 'u13-М-34');
  assert.deepEqual(await lists(), [['Иванов · 32 кг', 'Петров · 33 кг'], ['Иванов · 32 кг', 'Петров · 33 кг']]);
  await page.selectOption('#selCat', '');
  assert.equal(await page.locator('#selA').count(), 0);
  const b = (await state(page)).bout;
  assert.deepEqual([b.cat, b.a, b.b, b.sc, b.log, b.time.run], [before.cat, before.a, before.b, before.sc, before.log, true]);
});

test('clearing the list asks first and then resets list and bout', async () => {
  const page = await open('');
  await loadList(page, 'Иванов, 2014, 32\nПетров, 2014, 33');
  await page.evaluate(() => { location.hash = 'pult'; });
  await page.selectOption('#selCat', 'u13-М-34');
  await page.click('.mainbtn');
  await page.evaluate(() => { location.hash = 'nastroyki'; });
  await page.waitForSelector('[data-act=clearAll]');
  let asked = null;
  page.once('dialog', d => { asked = [d.type(), d.message()]; d.dismiss(); });
  await page.click('[data-act=clearAll]');
  assert.deepEqual(asked, ['confirm', 'Убрать всех участников?']);
  let s = await state(page);
  assert.equal(s.ath.length, 2);
  assert.equal(s.bout.time.run, true);

  await page.evaluate(() => { S.dur = 240; });
  page.once('dialog', d => d.accept());
  await page.click('[data-act=clearAll]');
  s = await state(page);
  assert.deepEqual([s.ath, s.cats], [[], []]);
  assert.deepEqual([s.bout.cat, s.bout.time.run, s.bout.time.dur, s.bout.time.left, s.bout.log.length],
    ['', false, 240000, 240000, 0]);
  assert.equal(await page.textContent('.mcard:nth-last-child(2) h2'), 'Загружено: 0');
  await page.evaluate(() => { location.hash = 'pult'; });
  await page.waitForSelector('.op.one');
  assert.equal(await page.locator('.pickcard').count(), 0);
});

test('a weight in an own category is shown with the decimal comma on the board and in the print, stored as typed', async () => {
  const ath = [{ id: 'a1', name: 'Ким', year: 2014, kg: 24.5, sex: 'М', club: '', cat: 'own-до 24.5 кг', catTitle: 'до 24.5 кг', sort: 24 },
    { id: 'a2', name: 'Ли', year: 2014, kg: 24, sex: 'М', club: '', cat: 'own-до 24.5 кг', catTitle: 'до 24.5 кг', sort: 24 }];
  const bout = { cat: 'own-до 24.5 кг', a: 'a1', b: 'a2', sc: { a: {}, b: {} }, hold: null, holdFrom: 0, gs: false, gsInf: false, gsBase: 0,
    time: { dur: 120000, left: 120000, run: false, at: 0 }, win: null, winWhy: '', note: '', log: [], undo: [], no: 1 };
  const page = await open('', { dur: 120, ath, bout, no: 1 });
  assert.match(await page.evaluate(() => notePrintHtml()), /<div class="h">до 24,5 кг · /);
  assert.equal(await page.textContent('.secnote h3 small'), 'до 24,5 кг, схватка №1');
  await page.evaluate(() => { location.hash = 'tablo'; });
  await page.waitForSelector('.heads .cn .cw');
  assert.equal(await page.textContent('.heads .cn'), 'до 24,5 кг');
  const s = await state(page);
  assert.deepEqual([s.cats[0].title, s.ath[0].kg], ['до 24.5 кг', 24.5]);
});
