// The reference model of a day at the mat, for the model-based days (days.test.js): the
// bout and its rules, the day's list, its queue and protocol, written from the rules of the
// sport and of the station as an operator knows them, not from the page's code, which it
// neither imports nor calls. Every operator action is a function of the day record `m`
// that changes it as the page must, and returns what the driver has to do and to expect
// on the way (the lines to paste, the dialogs the page asks and their answers); views()
// says what the panel, the boards and the stored state must show at that moment.
'use strict';

const SIDE_WORD = { a: 'Белый', b: 'Синий' };
const SCORE_NAME = { ip: 'Ippon', wa: 'Waza-ari', yu: 'Yuko' };
const DRAW = 'draw';
const DRAW_WHY = 'Ничья (Hikiwake)';
const MAT = 'Татами';
const CLEAN = 'Ippon — победа';
const SUBMIT = 'Hansoku-make';
const JUDGES = 'Решение судей';
// Osaekomi: the seconds of each step and the score it gives; the last is the top step.
const HOLD_STEPS = [[5, 'yu'], [10, 'wa'], [20, 'ip']];
const HOLD_TOP = 20;
const UNDO_MAX = 60;
// The day's calendar year on the browser's clock (the test sets it in December 2026).
const YEAR = 2026;

// The age groups with their weight limits (the last, with "+", the open class above).
const AGES = [
  ['u7', 'До 7 лет', 5, 6, '18 20 22 24 27 30 30+'],
  ['u9', 'До 9 лет', 7, 8, '22 24 26 28 30 33 36 40 40+'],
  ['u11', 'До 11 лет', 9, 10, '26 28 30 33 36 40 45 50 50+', '24 26 28 30 33 36 40 45 45+'],
  ['u13', 'До 13 лет', 11, 12, '31 34 38 42 46 50 55 60 66 66+', '27 30 33 36 40 44 48 52 57 57+'],
  ['u15', 'До 15 лет', 13, 14, '38 42 46 50 55 60 66 73 73+', '33 36 40 44 48 52 57 63 63+'],
  ['u18', 'До 18 лет', 15, 17, '46 50 55 60 66 73 81 90 90+', '40 44 48 52 57 63 70 70+'],
  ['u21', 'До 21 года', 18, 20, '55 60 66 73 81 90 100 100+', '44 48 52 57 63 70 78 78+'],
  ['u23', 'До 23 лет', 21, 22, '60 66 73 81 90 100 100+', '48 52 57 63 70 78 78+'],
  ['sen', 'Мужчины и женщины', 23, 99, '60 66 73 81 90 100 100+', '48 52 57 63 70 78 78+'],
].map(([id, name, min, max, m, f]) => ({ id, name, min, max, m: m.split(' '), f: (f || m).split(' ') }));

// The kinds of participant a generated list is made of: an age group by the birth year,
// a sex, two weights of one class; and an own category typed into the line.
const KINDS = [
  { year: 2018, sex: 'М', kg: [25, 26] },
  { year: 2012, sex: 'М', kg: [40, 41.5] },
  { year: 2010, sex: 'Ж', kg: [72, 75] },
  { year: 1996, sex: 'М', kg: [70, 72] },
  { own: 'до 40 кг' },
];
const SURNAMES = ['Абрамов', 'Белов', 'Волков', 'Гусев', 'Дёмин', 'Ершов', 'Жуков', 'Зайцев', 'Исаев', 'Карпов',
  'Лапин', 'Морозов', 'Носов', 'Орлов', 'Панин', 'Рябов', 'Соколов', 'Титов', 'Уваров', 'Фролов'];
const GIVEN = ['Антон', 'Борис', 'Глеб', 'Денис', 'Егор', 'Илья', 'Кирилл', 'Лев'];
const CLUBS = ['Самбо-70', 'Динамо', 'Юность'];

function ageOf(year) {
  const age = YEAR - year;
  return AGES.find(g => g.min <= age && g.max >= age) || AGES[AGES.length - 1];
}

// A weight's class in an age group: the first limit it does not pass, else the open class.
function catFor(g, sex, kg) {
  const list = sex === 'Ж' ? g.f : g.m;
  for (const lim of list) {
    if (!lim.endsWith('+') && Number(lim) >= kg) return { cat: g.id + '-' + sex + '-' + lim, title: g.name + ', ' + sex + ', до ' + lim + ' кг' };
  }
  return { cat: g.id + '-' + sex + '-plus', title: g.name + ', ' + sex + ', св. ' + parseFloat(list[list.length - 1]) + ' кг' };
}

function groupOf(cat) {
  return AGES.find(g => String(cat || '').startsWith(g.id + '-')) || null;
}

function mmss(ms) {
  let s = Math.round(ms / 1000);
  if (!(s > 0)) s = 0;
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

function counts() {
  return { ip: 0, wa: 0, yu: 0, pen: 0, hold: 0 };
}

const copy = v => JSON.parse(JSON.stringify(v));

function newDay(t0) {
  const m = {
    now: t0, dur: 120, ageDur: {}, ageGs: {}, ageDraw: {}, ath: [], named: 0, no: 1, queue: [], prot: [],
    pick: '', tab: 'pult', mat: '', seen: {},
  };
  // The page's first bout: no category, the default bout time.
  m.bout = bout(m, '', 1, null, null);
  return m;
}

// ---- the list and its categories --------------------------------------------------------

function athOf(m, key) {
  return key ? m.ath.find(x => x.key === key) || null : null;
}

// The categories of the list: each once, titled as its first athlete has it.
function cats(m) {
  const out = [];
  for (const x of m.ath) {
    const c = out.find(c => c.id === x.cat);
    if (c) c.n++;
    else out.push({ id: x.cat, title: x.title, n: 1 });
  }
  return out;
}

function catTitle(m, id) {
  const c = cats(m).find(c => c.id === id);
  return c ? c.title : '';
}

function inCat(m, id) {
  return m.ath.filter(x => x.cat === id);
}

// A bout's regular time in ms: its age group's own, else the default.
function catDur(m, cat) {
  const g = groupOf(cat);
  return ((g && m.ageDur[g.id]) || m.dur) * 1000;
}

function catGs(m, cat) {
  const g = groupOf(cat);
  return g && m.ageGs[g.id] ? m.ageGs[g.id] * 1000 : 0;
}

function catDraw(m, cat) {
  const g = groupOf(cat);
  return !!g && m.ageDraw[g.id] === true;
}

// The age groups that have participants, in the table's order (the settings' time rows).
function groupsShown(m) {
  return AGES.filter(g => cats(m).some(c => groupOf(c.id) === g));
}

function optLabel(x) {
  return x.name + (x.club ? ' · ' + x.club : '') + (x.kg ? ' · ' + String(x.kg).replace('.', ',') + ' кг' : '');
}

// `picks`: [{ t: kind, w: weight 0/1, club }]; `mode` "load" replaces the list (asked first
// when there is one; `ok` the answer), "add" appends. Returns the pasted text and dialogs.
function roster(m, picks, mode, ok) {
  const fresh = picks.map(p => {
    const k = KINDS[p.t % KINDS.length];
    const n = m.named++;
    const name = SURNAMES[n % SURNAMES.length] + ' ' + GIVEN[Math.floor(n / SURNAMES.length) % GIVEN.length];
    const club = p.club ? CLUBS[n % CLUBS.length] : '';
    if (k.own) {
      return { line: [name, k.own, club].filter(Boolean).join(', '), a: { name, club, year: '', sex: 'М', kg: '', cat: 'own-' + k.own.toLowerCase(), title: k.own } };
    }
    const kg = k.kg[p.w % k.kg.length];
    const c = catFor(ageOf(k.year), k.sex, kg);
    return { line: [name, k.year, k.sex, kg, club].filter(Boolean).join(', '), a: { name, club, year: k.year, sex: k.sex, kg, cat: c.cat, title: c.title } };
  });
  const text = fresh.map(f => f.line).join('\n');
  const dialogs = [];
  if (mode === 'load' && m.ath.length) {
    dialogs.push({ type: 'confirm', msg: 'Заменить загруженных участников (' + m.ath.length + ') новым списком?', answer: ok });
    if (!ok) return { text, dialogs };
  }
  const made = fresh.map(f => Object.assign({ key: 'k' + (m.keys = (m.keys || 0) + 1) }, f.a));
  m.ath = (mode === 'load' ? [] : m.ath).concat(made);
  // Pairs whose athletes are no longer listed leave the queue.
  m.queue = m.queue.filter(q => queueOk(m, q));
  return { text, dialogs };
}

// The time card: the default minutes and, per shown age group, its own minutes, its Golden
// Score limit and what that limit brings. `rows` are taken in the shown groups' order.
function minutes(text) {
  const v = Number(String(text).trim().replace(',', '.'));
  return v ? Math.min(20, Math.max(1, v)) * 60 : 0;
}

function times(m, mm, rows) {
  const shown = groupsShown(m);
  m.dur = minutes(mm) || 120;
  m.ageDur = {};
  m.ageGs = {};
  m.ageDraw = {};
  const fields = shown.map((g, i) => {
    const r = rows[i % rows.length];
    if (minutes(r.dur)) m.ageDur[g.id] = minutes(r.dur);
    if (minutes(r.gs)) m.ageGs[g.id] = minutes(r.gs);
    if (r.draw) m.ageDraw[g.id] = true;
    return { id: g.id, dur: r.dur, gs: r.gs, end: r.draw ? 'draw' : 'judges' };
  });
  // A bout waiting without a pair takes its category's new time.
  const b = m.bout;
  if (!b.time.run && !b.a && !b.win && !b.gsInf) b.time = { dur: catDur(m, b.cat), left: catDur(m, b.cat), run: false, at: b.time.at };
  return { fields };
}

// ---- the bout: its clock -------------------------------------------------------------------

function bout(m, cat, no, a, b) {
  const A = athOf(m, a), B = athOf(m, b);
  const dur = catDur(m, cat);
  return {
    cat, a: a || null, b: b || null, no, sc: { a: counts(), b: counts() }, hold: null, holdFrom: 0, gs: false, gsInf: false,
    gsBase: 0, time: { dur, left: dur, run: false, at: 0 }, clk: 0, win: null, why: '', log: [], undo: [],
    // Who fought, in which category, as the protocol is to name them whatever happens to the list.
    who: { title: catTitle(m, cat), a: A ? { name: A.name, club: A.club } : null, b: B ? { name: B.name, club: B.club } : null },
  };
}

function gsTop(m) {
  return m.bout.gsInf ? catGs(m, m.bout.cat) : 0;
}

function left(m) {
  const b = m.bout, t = b.time;
  if (b.gsInf) return 0;
  return t.run ? Math.max(0, t.left - Math.max(0, m.now - t.at)) : t.left;
}

function gsUp(m) {
  const t = m.bout.time;
  const v = Math.max(0, t.left + (t.run ? Math.max(0, m.now - t.at) : 0));
  const top = gsTop(m);
  return top ? Math.min(top, v) : v;
}

function reading(m) {
  return m.bout.gsInf ? gsUp(m) : left(m);
}

function clockText(m) {
  return m.bout.gsInf ? '+' + mmss(gsUp(m)) : mmss(left(m));
}

// The bout's own regular time; in Golden Score the one it had before.
function fullTime(m) {
  const b = m.bout;
  return b.gsInf ? b.gsBase : b.time.dur;
}

function elapsed(m) {
  const b = m.bout;
  return b.gsInf ? b.gsBase + gsUp(m) : Math.max(0, b.time.dur - left(m));
}

function gsOut(m) {
  const top = gsTop(m);
  return top > 0 && gsUp(m) >= top;
}

// The running clock has reached the end of the regular time, or a Golden Score limit.
function timeOver(m) {
  const b = m.bout, t = b.time;
  if (!t.run || b.win) return false;
  return b.gsInf ? gsOut(m) : t.dur > 0 && left(m) <= 0;
}

function holdSec(m) {
  const b = m.bout;
  return b.hold ? Math.max(0, Math.floor((m.now - b.holdFrom) / 1000)) : 0;
}

// The bout has begun (its clock has run or something is in its log) and is not decided.
function begun(m) {
  const b = m.bout, t = b.time;
  return !b.win && (b.log.length > 0 || t.run || t.left < t.dur);
}

// ---- the bout: scores, decisions, undo -----------------------------------------------------

function rival(s) {
  return s === 'a' ? 'b' : 'a';
}

function remember(m) {
  const b = m.bout;
  b.undo.push(copy({ sc: b.sc, win: b.win, why: b.why, hold: b.hold, log: b.log, time: b.time, clk: b.clk }));
  while (b.undo.length > UNDO_MAX) b.undo.shift();
}

// What a day went through, counted for the test's report.
function saw(m, what) {
  m.seen[what] = (m.seen[what] || 0) + 1;
}

function finish(m, side, why) {
  const b = m.bout;
  saw(m, why);
  b.win = side;
  b.why = why;
  b.time.left = reading(m);
  b.time.run = false;
  b.hold = null;
  b.log.push({ e: 'end', side, why, at: elapsed(m), tod: m.now });
}

// Who leads on score: the first of Ippon, Waza-ari and Yuko in which the sides differ.
function lead(sc) {
  for (const k of ['ip', 'wa', 'yu']) if (sc.a[k] !== sc.b[k]) return { d: sc.a[k] > sc.b[k] ? 1 : -1, k };
  return { d: 0, k: '' };
}

function endByTime(m) {
  const l = lead(m.bout.sc);
  if (l.d) finish(m, l.d > 0 ? 'a' : 'b', SCORE_NAME[l.k]);
}

// The decision a score brings about, if any.
function autoWin(m, side, key) {
  const b = m.bout, c = b.sc[side];
  if (c.ip > 0) return finish(m, side, 'Ippon');
  if (b.gs) {
    if (key === 'wa') return finish(m, side, 'Waza-ari — Golden Score');
    if (key === 'yu') return finish(m, side, 'Yuko — Golden Score');
    if (key === 'pen') return finish(m, rival(side), 'Shido — Golden Score');
  }
  if (c.wa >= 2) return finish(m, side, 'Waza-ari awasete ippon');
  if (key === 'pen' && c.pen >= 3) return finish(m, rival(side), 'Hansoku-make (3 shido)');
}

// The regular time is out on a standing clock: the scores decide as at the bell.
function bellScores(m) {
  const b = m.bout, t = b.time;
  if (!b.win && !b.gsInf && t.dur > 0 && !t.run && t.left <= 0) endByTime(m);
}

function score(m, side, key, d) {
  const b = m.bout, c = b.sc[side];
  if (b.win) return;
  if (d < 0 && !(c[key] > 0)) return;
  remember(m);
  if (d < 0) {
    c[key]--;
    // The latest such score of the side leaves the log; a hold's never does.
    for (let i = b.log.length - 1; i >= 0; i--) {
      const e = b.log[i];
      if (e.e === 'score' && e.side === side && e.kind === key) { b.log.splice(i, 1); break; }
    }
  } else {
    c[key]++;
    b.log.push({ e: 'score', side, kind: key, at: elapsed(m) });
    autoWin(m, side, key);
  }
  bellScores(m);
}

function clean(m, side) {
  if (m.bout.win) return;
  remember(m);
  finish(m, side, CLEAN);
}

function submit(m, side) {
  if (m.bout.win) return;
  remember(m);
  finish(m, rival(side), SUBMIT);
}

// The clock's starts, stops and corrections are counted: undo gives a time record back only
// while that count stands as it did, so what the operator made of the clock stays.
function undo(m) {
  const b = m.bout;
  if (!b.undo.length) return;
  const s = b.undo.pop();
  const still = s.clk === b.clk;
  b.sc = s.sc;
  b.win = s.win;
  b.why = s.why;
  if (still) {
    b.hold = s.hold;
    b.time = s.time;
  } else if (!(s.hold && s.hold === b.hold && b.time.run)) {
    b.hold = null;
  }
  b.log = s.log;
  if (!still) bellScores(m);
}

// The judges' answer in their dialog: the key б white, с blue, н a draw where the age group
// allows one; any other key, «Отмена» ('') or Escape (null) decides nothing.
function judgesSide(m, ans) {
  if (ans === 'б') return 'a';
  if (ans === 'с') return 'b';
  if (ans === 'н' && catDraw(m, m.bout.cat)) return DRAW;
  return null;
}

// What the dialog offers: a button a side, with the athlete's name under it.
function judgesOffer(m) {
  const b = m.bout, A = athOf(m, b.a), B = athOf(m, b.b);
  return ['a ' + (A ? A.name : ''), 'b ' + (B ? B.name : '')].concat(catDraw(m, b.cat) ? ['draw Hikiwake'] : []);
}

function judges(m, ans, dialogs) {
  dialogs.push({ type: 'judges', offer: judgesOffer(m), answer: ans });
  saw(m, 'judges asked');
  const side = judgesSide(m, ans);
  if (side) {
    remember(m);
    finish(m, side, side === DRAW ? DRAW_WHY : JUDGES);
  }
  m.waitSeen = { bout: m.bout, due: waits(m) };
}

// A limited Golden Score stands at its limit undecided: the judges are to decide.
function waits(m) {
  const b = m.bout;
  return !b.win && !b.time.run && gsOut(m);
}

// The panel asks the judges whenever a bout comes to wait for them: the limit reached, undo or
// a correction back to it, the window opened on it.
function arrive(m, ans, dialogs) {
  const seen = m.waitSeen;
  if (waits(m) && !(seen && seen.bout === m.bout && seen.due)) judges(m, ans, dialogs);
  m.waitSeen = { bout: m.bout, due: waits(m) };
}

// The panel opened again: it has seen no bout yet.
function reload(m) {
  m.waitSeen = null;
}

// ---- the clock's own events ----------------------------------------------------------------

function toggle(m, ans, dialogs) {
  const b = m.bout, t = b.time;
  if (b.win) return;
  if (t.run) {
    // Past the bell with a hold still running: the hold ends, then the time.
    if (timeOver(m)) {
      if (b.hold) stopHold(m, ans, dialogs);
      if (t.run) timeUp(m, ans, dialogs);
      return;
    }
    b.clk++;
    t.left = reading(m);
    t.run = false;
    if (b.hold) stopHold(m, ans, dialogs);
  } else {
    // At the limit the clock's key asks the judges.
    if (gsOut(m)) {
      judges(m, ans, dialogs);
      return;
    }
    b.clk++;
    if (!b.log.length) b.log.push({ e: 'hajime', at: 0 });
    if (!b.gsInf && t.left <= 0) t.left = fullTime(m);
    t.at = m.now;
    t.run = true;
  }
}

function shift(m, d) {
  clockTo(m, reading(m) + d * 1000);
}

// A correction: the clock shows `ms` from now, running on or standing as it was.
function clockTo(m, ms) {
  const b = m.bout, t = b.time;
  b.clk++;
  t.left = Math.max(0, ms);
  if (gsTop(m)) t.left = Math.min(gsTop(m), t.left);
  t.at = m.now;
}

// The clock's field: «0:45», «45» (seconds), «1:30» or «130», a «+» before it allowed; up to
// the bout's regular time, in Golden Score up to the age group's limit. Set as a correction,
// or refused (true) as the field says.
function typed(m, text) {
  const s = String(text).trim().replace(/^\+/, '');
  let p = /^(\d{1,2})[:.,](\d\d)$/.exec(s) || /^(\d{1,2})(\d\d)$/.exec(s);
  let ms = null;
  if (p && Number(p[2]) < 60) ms = (Number(p[1]) * 60 + Number(p[2])) * 1000;
  else if (!p && /^\d{1,2}$/.test(s)) ms = Number(s) * 1000;
  const top = m.bout.gsInf ? gsTop(m) : fullTime(m);
  if (ms === null || (top && ms > top)) {
    saw(m, 'typed time refused');
    return true;
  }
  saw(m, 'typed time');
  clockTo(m, ms);
  return false;
}

function enterGs(m) {
  const b = m.bout;
  remember(m);
  saw(m, 'Golden Score' + (catGs(m, b.cat) ? ' limited' : '') + (b.time.dur !== m.dur * 1000 ? ', own time' : ''));
  const base = fullTime(m);
  b.gs = true;
  b.gsInf = true;
  b.gsBase = base;
  b.time = { dur: 0, left: 0, run: false, at: m.now };
  b.log.push({ e: 'gs', at: elapsed(m) });
}

function hold(m, side, ans, dialogs) {
  const b = m.bout;
  if (b.win) return;
  if (b.hold === side && b.time.run) { stopHold(m, ans, dialogs); return; }
  // No hold begins on a standing clock, nor past the bell.
  if (!b.time.run || timeOver(m)) return;
  remember(m);
  b.hold = side;
  b.holdFrom = m.now;
}

function stopHold(m, ans, dialogs) {
  const b = m.bout;
  if (!b.hold) return;
  const sec = holdSec(m), side = b.hold, c = b.sc[side];
  b.hold = null;
  c.hold = Math.max(c.hold, sec);
  let p = null;
  for (const [s, k] of HOLD_STEPS) if (s <= sec) p = k;
  if (p) {
    saw(m, 'hold ' + p);
    c[p]++;
    b.log.push({ e: 'score', side, kind: 'hold', p, sec, at: elapsed(m) });
    autoWin(m, side, p);
  }
  if (timeOver(m)) timeUp(m, ans, dialogs);
}

// The bell: the scores decide, or the bout stands level at 0:00. At a Golden Score limit the
// clock stands there; the age group makes it a draw, or the panel asks the judges.
function timeUp(m, ans, dialogs) {
  const b = m.bout, t = b.time;
  if (b.gsInf) {
    t.left = gsTop(m);
    t.run = false;
    if (catDraw(m, b.cat)) {
      remember(m);
      finish(m, DRAW, DRAW_WHY);
    } else {
      arrive(m, ans, dialogs);
    }
    return;
  }
  t.run = false;
  t.left = 0;
  saw(m, 'bell');
  if (!b.win) endByTime(m);
  if (!b.win) saw(m, 'level at the bell');
}

// The windows' ticks come at the next moment a shown text changes (the clock's second, the
// hold's), at most a second apart; a hold already past its top step ends at the next one.
function nextTick(m) {
  const b = m.bout, t = b.time;
  let next = Infinity;
  if (b.gsInf) {
    const v = gsUp(m), top = gsTop(m);
    if (!top || v < top) next = t.at - t.left + Math.round(v / 1000) * 1000 + 500;
    if (top && v < top) next = Math.min(next, t.at - t.left + top);
  } else {
    const l = left(m), s = Math.round(l / 1000);
    if (l > 0) next = t.at + t.left - (s > 0 ? s * 1000 - 501 : 0);
  }
  if (b.hold) next = Math.min(next, b.holdFrom + (holdSec(m) + 1) * 1000);
  return m.now + Math.min(1000, Math.max(1, next - m.now));
}

// The next thing the running clock does by itself: a hold reaching its top step, or the bell
// (none while a hold runs: it goes on past the bell and ends the time when it ends).
function nextEvent(m) {
  const b = m.bout, t = b.time;
  if (!t.run) return null;
  if (b.hold) {
    const at = b.holdFrom + HOLD_TOP * 1000;
    return { at: at > m.now ? at : nextTick(m), kind: 'hold' };
  }
  if (b.win) return null;
  if (b.gsInf) {
    const top = gsTop(m);
    return top ? { at: Math.max(m.now, t.at + top - t.left), kind: 'bell' } : null;
  }
  return t.dur > 0 ? { at: Math.max(m.now, t.at + t.left), kind: 'bell' } : null;
}

function fire(m, ev, ans, dialogs) {
  m.now = Math.max(m.now, ev.at);
  if (ev.kind === 'hold') stopHold(m, ans, dialogs);
  else timeUp(m, ans, dialogs);
}

// Time runs on by `ms`; the events on the way happen at their moments.
function advance(m, ms, ans) {
  const dialogs = [];
  const end = m.now + ms;
  for (let ev = nextEvent(m); ev && ev.at <= end; ev = nextEvent(m)) fire(m, ev, ans, dialogs);
  m.now = end;
  return { dialogs };
}

// The ms to the clock's next event, for a wait that runs to it (null: none ahead).
function toEvent(m) {
  const ev = nextEvent(m);
  return ev ? Math.max(0, ev.at - m.now) : null;
}

// After an action: what the clock owes at this very moment (the time run out on a running
// clock, by a correction or an undo) happens before the next action.
function settle(m, ans, dialogs) {
  for (let ev = nextEvent(m); ev && ev.kind === 'bell' && ev.at <= m.now; ev = nextEvent(m)) fire(m, ev, ans, dialogs);
  arrive(m, ans, dialogs);
}

// ---- moving on: the pair card, the queue, the next bout ------------------------------------

function queueOk(m, q) {
  return !!(athOf(m, q.a) && athOf(m, q.b)) && q.a !== q.b;
}

function queueTake(m, no) {
  const i = m.queue.findIndex(q => queueOk(m, q));
  if (i < 0) return null;
  const q = m.queue[i];
  m.queue = m.queue.slice(i + 1);
  return bout(m, q.cat || athOf(m, q.a).cat, no, q.a, q.b);
}

// The decided bout on the mat goes into the protocol as the next one replaces it.
function protKeep(m) {
  const b = m.bout;
  if (!b.win) return;
  const end = b.log.filter(e => e.e === 'end').pop();
  const used = end.at;
  const reg = b.gsInf ? Math.min(used, b.gsBase) : used;
  const side = s => ({ name: b.who[s] ? b.who[s].name : SIDE_WORD[s], club: b.who[s] ? b.who[s].club : '',
    sum: [b.sc[s].ip, b.sc[s].wa, b.sc[s].yu].join('–'), pen: b.sc[s].pen });
  saw(m, b.gs ? 'filed after Golden Score' : 'filed');
  m.prot.push({ no: b.no, cat: b.cat, title: b.who.title, a: side('a'), b: side('b'), win: b.win, why: b.why, reg,
    gold: used - reg, gs: b.gs, note: '', ended: end.tod, mat: '' });
}

// Replacing a bout that has begun and is not decided asks first.
function replaceAsk(m, what, ok, dialogs) {
  if (!begun(m)) return true;
  dialogs.push({ type: 'confirm', msg: 'Схватка ещё не закончена. ' + what + '? Счёт этой схватки пропадёт.', answer: ok });
  return ok;
}

function change(m, ok) {
  const dialogs = [];
  if (!cats(m).length) return { dialogs, absent: true };
  if (!replaceAsk(m, 'Сменить пару', ok, dialogs)) return { dialogs };
  protKeep(m);
  m.bout = bout(m, m.bout.cat, m.no, null, null);
  return { dialogs };
}

function next(m, ok) {
  const dialogs = [];
  if (!replaceAsk(m, 'Перейти к следующей', ok, dialogs)) return { dialogs };
  protKeep(m);
  m.no++;
  m.bout = queueTake(m, m.no) || bout(m, m.bout.cat, m.no, null, null);
  return { dialogs };
}

// The pair card's lists: the category chosen in them (none once it has left the list) and
// its athletes, none of them chosen at first. They pick the next pair and never touch the
// bout on the mat.
function pickOf(m) {
  return cats(m).some(c => c.id === m.pick) ? m.pick : '';
}

function listShown(m) {
  return !!pickOf(m);
}

// The category at index `ci` of the list's categories, white the athlete at `ai` of it and
// blue one of the others (`none` leaves that side unchosen).
function choose(m, ci, ai, bi, none) {
  const cs = cats(m).sort((x, y) => (x.id < y.id ? -1 : 1));
  const cat = cs[ci % cs.length].id;
  const list = inCat(m, cat), n = list.length;
  const A = none === 'a' ? null : list[ai % n];
  const B = none === 'b' ? null : list[(ai + 1 + bi % Math.max(1, n - 1)) % n];
  return { cat, A, B };
}

function setPick(m, cat) {
  m.pick = cat;
}

// The mat waits for its pair: nothing has begun on it, nobody is on it, and it is undecided.
function matWaits(m) {
  const b = m.bout;
  return !b.win && !b.a && !b.b && !begun(m);
}

function pairWaits(m) {
  const b = m.bout;
  return !b.win && !!b.a && !!b.b && !begun(m);
}

function startBout(m, A, B, ok) {
  const dialogs = [];
  const a = A ? A.key : '', b = B ? B.key : '';
  if (!a && !b && m.queue.some(q => queueOk(m, q))) {
    // A pair waiting on the mat is the next bout: the queue's first stays in the queue.
    if (pairWaits(m)) return { dialogs };
    if (!replaceAsk(m, 'Начать новую', ok, dialogs)) return { dialogs };
    protKeep(m);
    m.bout = queueTake(m, m.no);
    return { dialogs };
  }
  if (!a || !b || a === b) return { dialogs };
  if (!replaceAsk(m, 'Начать новую', ok, dialogs)) return { dialogs };
  protKeep(m);
  m.bout = bout(m, pickOf(m), m.no, a, b);
  return { dialogs };
}

// A pair lined up: into the queue, or, while the mat waits for a pair and none is lined
// up yet, onto the mat as the bout that comes next.
function queueAdd(m, A, B) {
  const a = A ? A.key : '', b = B ? B.key : '';
  if (!a || !b || a === b) return {};
  if (m.queue.some(q => (q.a === a && q.b === b) || (q.a === b && q.b === a))) return {};
  if (matWaits(m) && !m.queue.some(q => queueOk(m, q))) {
    saw(m, 'pair onto the waiting mat');
    m.bout = bout(m, pickOf(m), m.no, a, b);
    return {};
  }
  saw(m, 'queued');
  m.queue = m.queue.concat({ cat: pickOf(m), a, b });
  return {};
}

function queueUp(m, i) {
  if (i < 1 || i >= m.queue.length) return;
  const q = m.queue.slice();
  q.splice(i - 1, 2, m.queue[i], m.queue[i - 1]);
  m.queue = q;
}

function queueDel(m, i) {
  if (i < 0 || i >= m.queue.length) return;
  m.queue = m.queue.filter((q, j) => j !== i);
}

// ---- another station's protocol ------------------------------------------------------------

const side = (name, club, sum, pen) => ({ name, club, sum, pen });
// Three files of other stations: two named mats that share one bout, and one whose station
// kept the build's name for its mat, as this one does.
const FILES = [
  { mat: 'Татами 2', prot: [
    { no: 1, cat: 'u9-М-26', title: 'До 9 лет, М, до 26 кг', a: side('Ким Олег', '', '1–0–0', 0), b: side('Ли Ян', 'Динамо', '0–0–1', 1),
      win: 'a', why: 'Ippon', reg: 47000, gold: 0, gs: false, note: '', ended: Date.UTC(2026, 11, 15, 8, 10) },
    { no: 2, cat: 'u9-М-26', title: 'До 9 лет, М, до 26 кг', a: side('Ли Ян', 'Динамо', '0–1–0', 0), b: side('Бек Аман', '', '0–0–0', 2),
      win: 'a', why: 'Waza-ari — Golden Score', reg: 90000, gold: 12000, gs: true, note: '', ended: Date.UTC(2026, 11, 15, 8, 40) },
    { no: 3, cat: 'own-до 40 кг', title: 'до 40 кг', a: side('Рой Иван', '', '0–0–0', 3), b: side('Юн Пак', '', '0–0–0', 0),
      win: 'b', why: 'Hansoku-make (3 shido)', reg: 100000, gold: 0, gs: false, note: '', ended: Date.UTC(2026, 11, 15, 9, 20) } ] },
  { mat: 'Татами 3', prot: [
    { no: 3, cat: 'own-до 40 кг', title: 'до 40 кг', a: side('Рой Иван', '', '0–0–0', 3), b: side('Юн Пак', '', '0–0–0', 0),
      win: 'b', why: 'Hansoku-make (3 shido)', reg: 100000, gold: 0, gs: false, note: '', ended: Date.UTC(2026, 11, 15, 9, 20) },
    { no: 1, cat: 'sen-М-73', title: 'Мужчины и женщины, М, до 73 кг', a: side('Цой Рим', 'Юность', '0–0–0', 0), b: side('Хан Сол', '', '0–0–0', 0),
      win: DRAW, why: DRAW_WHY, reg: 240000, gold: 60000, gs: true, note: '', ended: Date.UTC(2026, 11, 15, 10, 5) } ] },
  { mat: '', prot: [
    { no: 4, cat: 'u15-М-42', title: 'До 15 лет, М, до 42 кг', a: side('Нур Али', '', '0–0–2', 1), b: side('Ом Дин', 'Самбо-70', '0–0–1', 0),
      win: 'a', why: 'Yuko', reg: 180000, gold: 0, gs: false, note: '', ended: Date.UTC(2026, 11, 15, 9, 45) } ] },
];

function fileText(i) {
  const f = FILES[i % FILES.length];
  return JSON.stringify({ dur: 120, ath: [], cats: [], bout: { cat: '', a: null, b: null }, prot: f.prot, mat: f.mat, seq: 7 });
}

function matName(m) {
  return m.mat || MAT;
}

function rowMat(m, r) {
  return r.mat || matName(m);
}

function rowKey(r) {
  return JSON.stringify([r.ended, r.no, r.cat, r.title, r.a.name, r.b.name, r.a.sum, r.b.sum, r.a.pen, r.b.pen, r.win,
    r.why, r.reg, r.gold]);
}

// The file's bouts not in the protocol yet join it under the file's mat; a mat named as this
// station's is asked a name of its own first (`name` the answer).
function merge(m, i, name) {
  const f = FILES[i % FILES.length];
  const dialogs = [];
  const have = new Set(m.prot.map(rowKey));
  const fresh = f.prot.filter(r => !have.has(rowKey(r)));
  if (!fresh.length) return { dialogs };
  let mat = f.mat || MAT;
  if (mat === matName(m)) {
    dialogs.push({ type: 'prompt', msg: 'У татами из файла то же название, что у этой станции: «' + mat + '».', answer: name, prefix: true });
    mat = name == null ? '' : String(name).trim();
    if (!mat || mat === matName(m)) return { dialogs };
  }
  saw(m, 'merged');
  for (const r of fresh) {
    if (have.has(rowKey(r))) continue;
    have.add(rowKey(r));
    m.prot.push(Object.assign(copy(r), { mat: r.mat || mat }));
  }
  return { dialogs };
}

// ---- what the screens and the stored state show ----------------------------------------------

function winnerName(m, s) {
  const x = athOf(m, m.bout[s]);
  return x ? x.name : SIDE_WORD[s];
}

function mixed(m) {
  return new Set(cats(m).map(c => groupOf(c.id)).filter(Boolean).map(g => g.id)).size > 1;
}

function panelView(m) {
  const b = m.bout, t = b.time;
  const title = catTitle(m, b.cat);
  const lines = [];
  if (!b.win && t.dur > 0 && left(m) <= 0) {
    const top = catGs(m, b.cat);
    lines.push('Счёт равный — Golden ScoreПродолжить' + (top ? 'не дольше ' + mmss(top) + ', до первой оценки' : 'время идёт без ограничения, до первой оценки'));
  }
  if (!b.win && !t.run && gsOut(m)) lines.push('Время Golden Score вышло — решение судейРешение судей');
  if (b.win === DRAW) lines.push(DRAW_WHY + '. Нажмите «Следующая схватка».');
  else if (b.win) lines.push('Победа: ' + winnerName(m, b.win) + (b.why ? ' — ' + b.why : '') + '. Нажмите «Следующая схватка».');
  const hasCats = cats(m).length > 0;
  return {
    head: (title || MAT) + (b.gs ? ' Golden Score' : '') + ' ' + (b.a && b.b ? 'схватка №' + b.no : 'без участников — просто время и счёт'),
    names: ['a', 'b'].map(s => winnerName(m, s)),
    vals: ['a', 'b'].map(s => [b.sc[s].ip, b.sc[s].wa, b.sc[s].yu, b.sc[s].pen].join(' ')),
    clock: clockText(m),
    main: t.run ? 'Стоп' : 'Hajime',
    lines,
    pick: hasCats ? pickOf(m) : null,
    lists: listShown(m),
    start: hasCats && (listShown(m) || m.queue.some(q => queueOk(m, q))),
    queue: hasCats ? m.queue.map(q => names(m, q)) : null,
  };
}

function names(m, q, short) {
  const n = key => { const x = athOf(m, key); return x ? (short ? x.name.split(' ')[0] : x.name) : ''; };
  return n(q.a) + ' — ' + n(q.b);
}

function boardView(m, far) {
  const b = m.bout;
  const l = lead(b.sc).d;
  const band = s => {
    const x = athOf(m, b[s]), c = b.sc[s];
    const won = b.win === s, tag = won || (!b.win && (s === 'a' ? l > 0 : l < 0));
    return [s, (x ? x.name : SIDE_WORD[s]).split(/\s+/).slice(0, 2).join(' '), x ? x.club : '', '' + c.ip + c.wa + c.yu,
      c.pen >= 3 ? 'r' : 'y' + Math.min(c.pen, 2), tag ? (won ? 'Победа' : 'Лидирует') : ''];
  };
  const title = catTitle(m, b.cat);
  let cat = ['', '', ''];
  if (title) {
    const p = title.split(/,\s*/);
    const g = p.length >= 3 && mixed(m) ? groupOf(b.cat) : null;
    cat = [g ? g.name : '', p.length >= 2 ? p[1] : '', (p.length >= 3 ? p.slice(2).join(', ') : p[0]).replace(/(\d)\.(?=\d)/g, '$1,')];
  }
  const q = m.queue.find(q => queueOk(m, q));
  const t = b.time;
  const idle = !!b.win || !(b.log.length || t.run || t.left < t.dur);
  const bands = [band('a'), band('b')];
  return {
    bands: far ? bands.reverse() : bands,
    clock: clockText(m), gs: b.gs, pause: !t.run,
    win: b.win === DRAW ? 'НИЧЬЯHikiwake' : b.win ? winnerName(m, b.win) + b.why : null,
    cat,
    prep: q ? ['prep' + (idle ? ' big' : b.hold ? ' mid' : ''), 'Готовятся: ' + names(m, q, true)] : null,
  };
}

// The stored state's bout, queue and protocol as the model holds them.
function storedView(m) {
  const b = m.bout;
  const who = key => { const x = athOf(m, key); return x ? x.name : key ? '?' : null; };
  return {
    no: m.no,
    bout: { cat: b.cat, a: who(b.a), b: who(b.b), no: b.no, sc: ['a', 'b'].map(s => [b.sc[s].ip, b.sc[s].wa, b.sc[s].yu, b.sc[s].pen]),
      hold: b.hold, gs: b.gs, gsInf: b.gsInf, gsBase: b.gsBase, dur: b.time.dur, run: b.time.run, reading: reading(m),
      win: b.win, why: b.why },
    queue: m.queue.map(q => [who(q.a), who(q.b), q.cat]),
    prot: m.prot.map(protView),
  };
}

function protView(r) {
  return { no: r.no, cat: r.cat, title: r.title, a: [r.a.name, r.a.club, r.a.sum, r.a.pen], b: [r.b.name, r.b.club, r.b.sum, r.b.pen],
    win: r.win, why: r.why, reg: r.reg, gold: r.gold, gs: r.gs, ended: r.ended, mat: r.mat || '' };
}

// ---- the protocol's tab and its CSV file ---------------------------------------------------

function hhmm(t) {
  const d = new Date(t);
  return String(d.getUTCHours()).padStart(2, '0') + ':' + String(d.getUTCMinutes()).padStart(2, '0');
}

function dmy(t) {
  const d = new Date(t);
  return [d.getUTCDate(), d.getUTCMonth() + 1].map(n => String(n).padStart(2, '0')).join('.') + '.' + d.getUTCFullYear();
}

function multiMat(m) {
  return new Set(m.prot.map(r => rowMat(m, r))).size > 1;
}

// Each row as the tab shows it: its group's title and its cells.
function tabRows(m) {
  const multi = multiMat(m);
  const list = cats(m);
  return m.prot.map(r => {
    const c = list.find(c => c.id === r.cat);
    const name = x => x.name + (x.club ? ' ' + x.club : '');
    return [(c ? c.title : r.title) || 'Без категории', String(r.no)].concat(multi ? [rowMat(m, r)] : [],
      [name(r.a), name(r.b), r.why, r.a.sum + ' : ' + r.b.sum, r.a.pen + ' : ' + r.b.pen,
        mmss(r.reg) + (r.gs ? ' + GS ' + mmss(r.gold) : ''), r.ended ? hhmm(r.ended) : '']);
  });
}

function csvField(v) {
  let s = v == null ? '' : String(v);
  if (/^[=+\-@\t\r]/.test(s)) s = "'" + s;
  return /[;"\r\n]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
}

function csvTime(ms) {
  const s = Math.max(0, Math.round(ms / 1000));
  return Math.floor(s / 3600) + ':' + String(Math.floor(s / 60) % 60).padStart(2, '0') + ':' + String(s % 60).padStart(2, '0');
}

function csvLines(m) {
  const multi = multiMat(m);
  const head = ['Категория', '№', 'Белый', 'Клуб белого', 'Синий', 'Клуб синего', 'Победитель', 'Причина', 'Счёт белого',
    'Счёт синего', 'Shido белого', 'Shido синего', 'Время', 'Golden Score', 'Время Golden Score', 'Окончена', 'Заметки'];
  const lines = [(multi ? ['Татами'] : []).concat(head)];
  for (const r of m.prot) {
    lines.push((multi ? [rowMat(m, r)] : []).concat([r.title, r.no, r.a.name, r.a.club, r.b.name, r.b.club,
      r.win === 'a' ? r.a.name : r.win === 'b' ? r.b.name : '', r.why, r.a.sum, r.b.sum, r.a.pen, r.b.pen, csvTime(r.reg),
      r.gs ? 'да' : 'нет', r.gs ? csvTime(r.gold) : '', r.ended ? dmy(r.ended) + ' ' + hhmm(r.ended) : '', r.note]));
  }
  return lines.map(l => l.map(csvField).join(';'));
}

module.exports = {
  KINDS, FILES, newDay, roster, times, cats, optLabel, choose, setPick, startBout, queueAdd, queueUp, queueDel, score,
  clean, submit, undo, judges, reload, toggle, shift, typed, enterGs, hold, advance, toEvent, settle, change, next, merge, fileText,
  panelView, boardView, storedView, protView, tabRows, csvLines, reading, begun,
};
