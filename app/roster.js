// Participants: reading a pasted list, weight categories and their age groups, looking an
// athlete up. The pair card and the list's actions are pairs.js's.
import { asked } from './act.js';
import { $ } from './screen.js';
import { txt, isRec } from './record.js';
import { S } from './state.js';
import { u } from './render.js';

const AGES = (() => {
  const rows = [
    ['u7', 'До 7 лет', 5, 6, '18 20 22 24 27 30 30+', null],
    ['u9', 'До 9 лет', 7, 8, '22 24 26 28 30 33 36 40 40+', null],
    ['u11', 'До 11 лет', 9, 10, '26 28 30 33 36 40 45 50 50+', '24 26 28 30 33 36 40 45 45+'],
    ['u13', 'До 13 лет', 11, 12, '31 34 38 42 46 50 55 60 66 66+', '27 30 33 36 40 44 48 52 57 57+'],
    ['u15', 'До 15 лет', 13, 14, '38 42 46 50 55 60 66 73 73+', '33 36 40 44 48 52 57 63 63+'],
    ['u18', 'До 18 лет', 15, 17, '46 50 55 60 66 73 81 90 90+', '40 44 48 52 57 63 70 70+'],
    ['u21', 'До 21 года', 18, 20, '55 60 66 73 81 90 100 100+', '44 48 52 57 63 70 78 78+'],
    ['u23', 'До 23 лет', 21, 22, '60 66 73 81 90 100 100+', '48 52 57 63 70 78 78+'],
    ['sen', 'Мужчины и женщины', 23, 99, '60 66 73 81 90 100 100+', '48 52 57 63 70 78 78+'],
  ];
  // `short`: the name where room is short (the board's head row)
  return rows.map(([id, name, min, max, m, f]) => ({ id: id, name: name, min: min, max: max, m: m.split(' '),
    f: (f || m).split(' '), short: id === 'sen' ? 'Взрослые' : name.replace(/ (лет|года)$/, '') }));
})();
// Numbers in titles compare as numbers: "До 9 лет" before "До 11 лет", 66 kg before 100.
// Made at the first compare it decides: a window's first collator loads the collation data,
// a tenth of a cold start. Texts of the capitals А–Я alone (the sex letters) are in that
// order by their codes.
let catColl;
const RX_YEAR = /^(19|20)\d\d$/;
const RX_OWN = /^(до|св\.?|свыше)\s/i;
const RX_KG = /^\d{1,3}([.,]\d)?$/;
// Cyrillic М/Ж and Latin M/F; a Map, so that a token such as "constructor" is no sex.
const SEX_OF = new Map([['М', 'М'], ['м', 'М'], ['M', 'М'], ['m', 'М'], ['Ж', 'Ж'], ['ж', 'Ж'], ['F', 'Ж'], ['f', 'Ж']]);
// A decimal comma: "32,5" standing as a field of its own ("Иванов, 2014, М, 32,5, Самбо").
// A comma between 1-3 digits and exactly one digit with no space after it stays in its
// token; a comma followed by a space, or with more digits around it, still separates.
const RX_DECIMAL = /(^|[\t;,])(\s*\d{1,3}),(\d\s*)(?=[\t;,]|$)/g;
const DEC_MARK = '\u0000';
const RX_DIGIT_COMMA = /\d,\d/;

function ageRow(age) {
  for (const g of AGES) if (g.min <= age && g.max >= age) return g;
  return AGES[AGES.length - 1];
}

function ageOf(year) {
  return ageRow(new Date().getFullYear() - (Number(year) || 0));
}

function catFor(row, sex, kg) {
  const list = sex === 'Ж' ? row.f : row.m;
  const w = parseFloat(String(kg == null ? '' : kg).replace(',', '.')) || 0;
  for (const lim of list) {
    if (lim.endsWith('+')) continue;
    if (Number(lim) >= w) {
      return { id: row.id + '-' + sex + '-' + lim, title: row.name + ', ' + sex + ', до ' + lim + ' кг', sort: Number(lim) };
    }
  }
  const n = parseFloat(list[list.length - 1]);
  return { id: row.id + '-' + sex + '-plus', title: row.name + ', ' + sex + ', св. ' + n + ' кг', sort: n + 0.5 };
}

// The age group of a limit or open category; an own category has none.
function catAge(cat) {
  const id = String(cat == null ? '' : cat);
  return AGES.find(g => id.startsWith(g.id + '-')) || null;
}

// An age group's own bout time in seconds (ageDur: age-group id → seconds), 0 for none;
// of S, or of the state record `rec`.
function ageOwn(id, rec) {
  const st = rec || S;
  const v = st.ageDur && typeof st.ageDur === 'object' ? Number(st.ageDur[id]) : 0;
  return v > 0 ? v : 0;
}

// The bout time, in seconds, of a bout in this category: its age group's own, else the
// default; of S, or of the state record `rec`.
function catDur(cat, rec) {
  const g = catAge(cat);
  return (g && ageOwn(g.id, rec)) || (rec || S).dur;
}

// An age group's Golden Score limit in seconds (S.ageGs: age-group id → seconds), 0 for none.
function ageGs(id) {
  const v = isRec(S.ageGs) ? Number(S.ageGs[id]) : 0;
  return v > 0 ? v : 0;
}

// The age group ends a Golden Score at its limit in a draw, and its judges may decide a
// draw (S.ageDraw: age-group id → true); otherwise the judges decide.
function ageDraw(id) {
  return isRec(S.ageDraw) && S.ageDraw[id] === true;
}

function catGs(cat) {
  const g = catAge(cat);
  return g ? ageGs(g.id) : 0;
}

function catDraw(cat) {
  const g = catAge(cat);
  return !!g && ageDraw(g.id);
}

function newId() {
  return 'a' + Math.random().toString(36).slice(2, 9);
}

// Most lines of a long list hold no decimal comma: they skip the marking and unmarking.
function lineTokens(line) {
  const clean = line.includes(DEC_MARK) ? line.split(DEC_MARK).join('') : line;
  const marked = RX_DIGIT_COMMA.test(clean) ? clean.replace(RX_DECIMAL, '$1$2' + DEC_MARK + '$3') : clean;
  const out = [];
  for (const part of marked.split(/\t|;|,\s*/)) {
    const t = part.trim();
    if (t) out.push(marked === clean || !t.includes(DEC_MARK) ? t : t.split(DEC_MARK).join(','));
  }
  return out;
}

function parseRoster(text) {
  const ok = [];
  const bad = [];
  const thisYear = new Date().getFullYear();
  for (const raw of String(text == null ? '' : text).split(/\r?\n/)) {
    const line = raw.trim();
    if (!line) continue;
    let name = '', year = '', kg = 0, sex = '', club = '', own = '';
    for (const t of lineTokens(line)) {
      if (!year && RX_YEAR.test(t)) year = Number(t);
      else if (!sex && SEX_OF.has(t)) sex = SEX_OF.get(t);
      else if (!own && RX_OWN.test(t)) own = t;
      else if (!kg && RX_KG.test(t)) kg = Number(t.replace(',', '.'));
      else if (!name) name = t;
      else if (!club) club = t;
    }
    if (!name) { bad.push(line); continue; }
    if (!sex) sex = 'М';
    let cat;
    if (own) {
      const d = own.match(/\d+/);
      cat = { id: 'own-' + own.toLowerCase(), title: own, sort: d ? Number(d[0]) : 0 };
    } else {
      cat = catFor(ageOf(year || thisYear - 12), sex, kg);
    }
    ok.push({ id: newId(), name: name, year: year, kg: kg || '', sex: sex, club: club,
      cat: cat.id, catTitle: cat.title, sort: cat.sort });
  }
  return { ok: ok, bad: bad };
}

// A category's place in every list (the pair card, the settings, the protocol and its
// print): its age group as the table has them, then sex, then the weight limit as a
// number, the open class after the limits; own categories and ids of no age group after
// all groups, by title.
function catKeys(c) {
  const id = String(c && c.id != null ? c.id : '');
  const g = catAge(id);
  if (!g) return [AGES.length, '', 0, txt(c && c.title)];
  const rest = id.slice(g.id.length + 1);
  const cut = rest.lastIndexOf('-');
  const sex = rest.slice(0, cut), lim = rest.slice(cut + 1);
  const list = sex === 'Ж' ? g.f : g.m;
  const kg = lim === 'plus' ? parseFloat(list[list.length - 1]) + 0.5 : Number(lim);
  return [AGES.indexOf(g), sex, kg || 0, txt(c && c.title)];
}

// The categories in that order, each one's keys made once: made at every compare, they were
// most of the cold start's rebuilding of the categories with a day's list. Ties keep the list's order.
function catSort(list) {
  return list.map(c => [catKeys(c), c])
    .sort(([a], [b]) => a[0] - b[0] || collCmp(a[1], b[1]) || a[2] - b[2] || collCmp(a[3], b[3])).map(x => x[1]);
}

function collCmp(x, y) {
  return /^[А-Я]*$/.test(x + y) ? (x > y) - (x < y) : (catColl = catColl || new Intl.Collator('ru', { numeric: true })).compare(x, y);
}

function rebuildCats() {
  const byId = new Map();
  const list = [];
  for (const a of Array.isArray(S.ath) ? S.ath : []) {
    if (!a || typeof a !== 'object') continue;
    let c = byId.get(a.cat);
    if (!c) {
      c = { id: a.cat, title: txt(a.catTitle), n: 0 };
      byId.set(a.cat, c);
      list.push(c);
    }
    c.n++;
  }
  S.cats = catSort(list);
}

// A weight as Russian readers write it, with a decimal comma: 24,5. Stored as a number.
function kgText(kg) {
  return String(kg == null ? '' : kg).replace('.', ',');
}

// The numbers of a shown text (an own category typed "до 24.5 кг") alike; split a title
// at its commas before, not after.
function numText(t) {
  return String(t == null ? '' : t).replace(/(\d)\.(?=\d)/g, '$1,');
}

// Looked up several times per redraw (both sides, the note, the scoreboard): a list of
// 20,000 was scanned each time. The index stands while the same list, of the same length,
// stands in S (a list is changed by giving it a new one); the first of two equal ids wins.
let athIdx = null;

function athIndex() {
  const list = S.ath;
  if (!athIdx || athIdx.list !== list || athIdx.n !== list.length) {
    const byId = new Map();
    for (const a of list) if (a && !byId.has(a.id)) byId.set(a.id, a);
    athIdx = { list: list, n: list.length, byId: byId, byCat: null };
  }
  return athIdx;
}

function athOf(id) {
  if (!id || !Array.isArray(S.ath)) return null;
  return athIndex().byId.get(id) || null;
}

// The athletes of one category, in the list's order.
function athIn(cat) {
  if (!Array.isArray(S.ath)) return [];
  const x = athIndex();
  if (!x.byCat) {
    x.byCat = new Map();
    for (const a of S.ath) {
      if (!a) continue;
      let l = x.byCat.get(a.cat);
      if (!l) x.byCat.set(a.cat, l = []);
      l.push(a);
    }
  }
  return x.byCat.get(cat) || [];
}

function optAth(list, sel, other) {
  const out = ['<option value="">— выберите —</option>'];
  for (const a of list) {
    let t = u(a.name);
    if (a.club) t += ' · ' + u(a.club);
    if (a.kg !== '' && a.kg != null) t += ' · ' + u(kgText(a.kg)) + ' кг';
    out.push('<option value="' + u(a.id) + '"' + (sel && a.id === sel ? ' selected' : '') +
      (other && a.id === other ? ' disabled' : '') + '>' + t + '</option>');
  }
  return out.join('');
}

// A category as the pair card's list names it: the closed list shows some 25 letters, and
// «Мужчины и женщины» would leave no room for the weight class, so it reads «Взрослые».
function catLabel(c) {
  const t = numText(txt(c.title));
  const g = catAge(c.id);
  return g && g.name.length > 12 && t.startsWith(g.name + ',') ? g.short + t.slice(g.name.length) : t;
}

// Read through asked: an action applied again on another window's state reads the same.
function fieldVal(sel) {
  const v = asked(() => { const el = $(sel); return el ? String(el.value) : ''; });
  return v == null ? '' : v;
}

// The title of the bout's category, as the board and the note show it.
function tbCat() {
  const c = (S.cats || []).find(x => x && x.id === S.bout.cat);
  return c ? txt(c.title) : '';
}

export { AGES, ageOf, catFor, catAge, ageOwn, catDur, parseRoster, rebuildCats, athOf, fieldVal, catGs, catDraw,
  numText, catSort, collCmp, kgText, ageDraw, ageGs, tbCat, catLabel, athIn, optAth };
