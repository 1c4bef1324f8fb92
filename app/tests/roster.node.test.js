'use strict';
// The participants list against the modules in Node: what each pasted line becomes, and the
// categories the list sorts into.
const test = require('node:test');
const assert = require('node:assert/strict');
const k = require('./node-kit');

test('roster lines: name, year, sex, weight or an own category, club; lines without a name are skipped', async () => {
  const { roster } = await k.load();
  const Y = new Date().getFullYear() - 12;   // the age group "До 13 лет"
  const cases = [
    [`Иванов Иван, ${Y}, М, 32, Самбо-70`, { name: 'Иванов Иван', year: Y, kg: 32, sex: 'М', club: 'Самбо-70', cat: 'u13-М-34', catTitle: 'До 13 лет, М, до 34 кг', sort: 34 }],
    [`Петрова Анна; ${Y}; Ж; 26,5`, { name: 'Петрова Анна', year: Y, kg: 26.5, sex: 'Ж', club: '', cat: 'u13-Ж-27', catTitle: 'До 13 лет, Ж, до 27 кг', sort: 27 }],
    [`Смит Анна\t${Y}\tF\t31\tКлуб`, { sex: 'Ж', kg: 31, club: 'Клуб', cat: 'u13-Ж-33' }],
    [`Тяжёлый, ${Y}, 99`, { sex: 'М', cat: 'u13-М-plus', catTitle: 'До 13 лет, М, св. 66 кг', sort: 66.5 }],
    ['Сидоров, до 40 кг, Дзюдо', { year: '', kg: '', sex: 'М', club: 'Дзюдо', cat: 'own-до 40 кг', catTitle: 'до 40 кг', sort: 40 }],
    ['Без года, 45', { year: '', kg: 45, cat: 'u13-М-46' }],
    [`Мужчина, ${Y - 20}, М, 70`, { cat: 'sen-М-73', catTitle: 'Мужчины и женщины, М, до 73 кг' }],
    ['Ким, 2014, М, 32,5, Самбо', { kg: 32.5, club: 'Самбо' }],
  ];
  for (const [line, want] of cases) {
    const r = roster.parseRoster(line);
    assert.deepEqual(r.bad, [], line);
    assert.equal(r.ok.length, 1, line);
    const got = r.ok[0];
    assert.match(got.id, /^a[0-9a-z]{1,7}$/, line);
    for (const key of Object.keys(want)) assert.deepEqual(got[key], want[key], line + ': ' + key);
  }
  const r = roster.parseRoster('\n  \n2014, 32\nОдин\r\nДва, 2014\n');
  assert.deepEqual([r.ok.map(a => a.name), r.bad], [['Один', 'Два'], ['2014, 32']]);
});

// Once in plain collation order ("До 11 лет" before "До 9 лет"): now the age groups in the
// table's order (catSort), own categories after them by title, numbers read as numbers.
test('categories: one per id, counted, age groups in order, own ones after by title, ties as they came', async () => {
  const { roster, state } = await k.load();
  const a = (cat, catTitle) => ({ id: 'a' + Math.random().toString(36).slice(2, 7), name: 'x', cat, catTitle });
  k.fresh({ ath: [a('u9-М-30', 'До 9 лет, М, до 30 кг'), a('u11-М-30', 'До 11 лет, М, до 30 кг'), a('u9-М-30', 'До 9 лет, М, до 30 кг'),
    a('own-b', 'Ёжики'), a('own-a', 'Ежи'), null, a('x2', 'Тот же'), a('x1', 'Тот же'), a('g10', 'Группа 10'), a('g9', 'Группа 9')] });
  roster.rebuildCats();
  assert.deepEqual(state.S.cats.map(c => [c.id, c.n]),
    [['u9-М-30', 2], ['u11-М-30', 1], ['g9', 1], ['g10', 1], ['own-a', 1], ['own-b', 1], ['x2', 1], ['x1', 1]]);
});

// The collator is made only when a compare needs it (a window's first costs a tenth of a cold
// start): equal texts and texts of the capitals А–Я alone compare by their codes, which must
// give the collator's own order; everything else goes to the collator.
test('category keys compare as the Russian numeric collator orders them, with or without it', async () => {
  const { roster } = await k.load();
  const coll = new Intl.Collator('ru', { numeric: true });
  const cases = [['Ж', 'М'], ['М', 'Ж'], ['М', 'М'], ['', 'Ж'], ['Я', 'ЯА'], ['ЙА', 'ИЯ'], ['Е', 'Ё'], ['ЁЖ', 'ЖЕ'],
    ['ж', 'М'], ['а', 'Б'], ['M', 'М'], ['Группа 9', 'Группа 10'], ['Ежи', 'Ёжики'], ['до 40 кг', 'До 40 кг']];
  for (const [x, y] of cases) {
    assert.equal(Math.sign(roster.collCmp(x, y)), Math.sign(coll.compare(x, y)), x + ' / ' + y);
    assert.equal(Math.sign(roster.collCmp(y, x)), Math.sign(coll.compare(y, x)), y + ' / ' + x);
  }
  // every pair of capitals, the fast path's whole alphabet
  const caps = Array.from({ length: 32 }, (_, i) => String.fromCharCode(0x410 + i));
  for (const x of caps) for (const y of caps) assert.equal(Math.sign(roster.collCmp(x, y)), Math.sign(coll.compare(x, y)), x + y);
});
