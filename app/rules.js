// The rules at work (their tables are in sport.js): scores and Shido, the decisions they
// cause, the bout log, undo snapshots, and a new bout (pairs.js moves on to it).
import { RULES, DRAW, DRAW_WHY, SCORE_NAMES } from './sport.js';
import { CHANGED, asked, confirmed } from './act.js';
import { toastFail } from './screen.js';
import { blank, isRec, num, txt } from './record.js';
import { S } from './state.js';
import { catDur, athOf, catDraw } from './roster.js';
const UNDO_MAX = 60;
const SCORE_KEYS = ['ip', 'wa', 'yu'];
const LOSE_BOUT = '? Счёт этой схватки пропадёт.';

// The clock's readings that a score and a decision record: clock.js reads these rules, so
// they are handed in at start-up (wiring.js).
let rulesUp = null;

function rulesWith(h) {
  rulesUp = h;
}

function rivalOf(side) {
  return side === 'a' ? 'b' : 'a';
}

// Who is ahead on score: the first of Ippon, Waza-ari and Yuko in which the two records
// differ decides, so no number of Yuko outweighs one Waza-ari; Shido does not count.
// d: 1 the first record ahead, -1 the second, 0 level; k: the counter that decided.
function scoreLead(x, y) {
  for (const k of SCORE_KEYS) {
    const p = num(x && x[k]), q = num(y && y[k]);
    if (p !== q) return { d: p > q ? 1 : -1, k: k };
  }
  return { d: 0, k: '' };
}

// Off: a Shido in Golden Score is only counted; a state stored without it: on.
function gsShido() {
  return S.gsShido !== false;
}

function sumText(side) {
  const c = S.bout.sc[side];
  return [c.ip || 0, c.wa || 0, c.yu || 0].join('\u2013');
}

// A snapshot holds the log's length, not a copy of it: between a snapshot and its undo the
// log only grows, except for the one event that the take-back taking the snapshot removes,
// which the snapshot holds (cut). Sixty copies of a long log were most of the stored text.
function remember(cut) {
  const b = S.bout;
  const snap = { sc: b.sc, win: b.win, winWhy: b.winWhy, hold: b.hold, logLen: b.log.length, time: b.time, clk: num(b.clk) };
  if (cut) snap.cut = cut;
  b.undo.push(JSON.stringify(snap));
  while (b.undo.length > UNDO_MAX) b.undo.shift();
}

// The log as the snapshot saw it; a snapshot stored by an older page holds the log itself.
function snapLog(snap, log) {
  if (Array.isArray(snap.log)) return snap.log;
  const cut = isRec(snap.cut) ? snap.cut : null;
  const out = log.slice(0, Math.max(0, num(snap.logLen) - (cut ? 1 : 0)));
  if (cut) out.splice(Math.min(Math.max(0, num(cut.i)), out.length), 0, cut.ev);
  return out;
}

function logAdd(side, kind, extra) {
  S.bout.log.push(Object.assign({ e: 'score', side: side, kind: kind, at: rulesUp.elapsed() }, extra));
}

function add(side, key, step) {
  const b = S.bout;
  if (b.win) return;
  const c = b.sc[side];
  // Taking back from 0 has no effect at all, so check before the snapshot:
  // with a full undo list a snapshot taken and dropped would cost the oldest one.
  if (step < 0 && !(c[key] > 0)) return;
  // Osaekomi scores carry kind "hold" and are never taken out of the log here.
  let at = -1;
  if (step < 0) {
    for (let i = b.log.length - 1; i >= 0 && at < 0; i--) {
      const ev = b.log[i];
      if (ev.e === 'score' && ev.side === side && ev.kind === key) at = i;
    }
  }
  remember(at < 0 ? null : { i: at, ev: b.log[at] });
  if (step < 0) {
    c[key]--;
    if (at >= 0) b.log.splice(at, 1);
  } else {
    c[key] = (c[key] || 0) + 1;
    logAdd(side, key, key === 'pen' ? { n: c.pen } : undefined);
    autoWin(side, key);
  }
  bellScores();
  return CHANGED;
}

function autoWin(side, key) {
  const b = S.bout, c = b.sc[side];
  if (c.ip > 0) return finish(side, 'Ippon');
  if (b.gs) {
    if (key === 'wa') return finish(side, 'Waza-ari — Golden Score');
    if (key === 'yu') return finish(side, 'Yuko — Golden Score');
    if (key === 'pen' && gsShido()) return finish(rivalOf(side), 'Shido — Golden Score');
  }
  if (c.wa >= 2) return finish(side, 'Waza-ari awasete ippon');
  if (key === 'pen' && c.pen >= 3) return finish(rivalOf(side), 'Hansoku-make (3 shido)');
}

// The regular time is out and the clock stands (the tie line): the scores decide as at the
// bell, so a score given a moment late, or one taken back, is not left beside a level line.
function bellScores() {
  const b = S.bout, t = b.time;
  if (!b.win && !b.gsInf && t.dur > 0 && !t.run && t.left <= 0) endByTime();
}

// The bell's decision: the one ahead on score wins by the counter that put them ahead;
// false for a level bout.
function endByTime() {
  const l = scoreLead(S.bout.sc.a, S.bout.sc.b);
  if (!l.d) return false;
  finish(l.d > 0 ? 'a' : 'b', SCORE_NAMES[l.k]);
  return true;
}

function finish(side, why) {
  const b = S.bout, t = b.time;
  b.win = side;
  b.winWhy = why || '';
  t.left = rulesUp.clockReading();
  t.run = false;
  b.hold = null;
  // With the time of day, for the protocol: an undo of the decision takes both back.
  b.log.push({ e: 'end', side: side, why: b.winWhy, at: rulesUp.elapsed(), tod: Date.now() });
}

function cleanWin(side) {
  if (S.bout.win) return;
  remember();
  finish(side, RULES.clean);
  return CHANGED;
}

function submitWin(side) {
  if (S.bout.win) return;
  remember();
  finish(rivalOf(side), RULES.submit);
  return CHANGED;
}

function undo() {
  const b = S.bout;
  if (!b.undo.length) {
    toastFail('Отменять нечего');
    return;
  }
  const snap = JSON.parse(b.undo.pop());
  // The time record comes back only while nothing has started, stopped or corrected the
  // clock since the snapshot (a snapshot stored without the count: as always); otherwise
  // the clock keeps what the operator made of it, and a hold its stop ended stays ended.
  const still = !('clk' in snap) || num(snap.clk) === num(b.clk);
  b.sc = snap.sc;
  b.win = snap.win;
  b.winWhy = snap.winWhy;
  if (still) {
    b.hold = snap.hold;
    b.time = snap.time;
  } else if (!(snap.hold && snap.hold === b.hold && b.time.run)) {
    b.hold = null;
  }
  b.log = snapLog(snap, b.log);
  // A clock kept standing at the end of the regular time: the scores brought back decide
  // as at the bell (the bell found others), rather than stand beside a level line.
  if (!still) bellScores();
  return CHANGED;
}

// The judges' decision as their dialog gives it (dialogs.js): white, blue, or a draw where
// the age group has draws. It may replace an earlier decision.
function judgesWin(s) {
  const side = asked(() => s);
  if (side !== 'a' && side !== 'b' && !(side === DRAW && catDraw(S.bout.cat))) return;
  remember();
  finish(side, side === DRAW ? DRAW_WHY : 'Решение судей');
  return CHANGED;
}

// The bout has begun: its time has run, or its log is not empty.
function boutBegun(b) {
  const t = b.time;
  return !!(b.log.length || t.run || t.left < t.dur);
}

// A bout that has begun and is not decided: replacing it would throw its score away with
// no undo, so the operator is asked first.
function boutKept(what) {
  const b = S.bout;
  if (b.win || !boutBegun(b)) return false;
  return !confirmed('Схватка ещё не закончена. ' + what + LOSE_BOUT);
}

// The bout on the mat changes: a new id tells another window's action on the old one
// that it no longer applies (actKey).
function newBout(b) {
  S.bout = b;
  S.bid = Math.random().toString(36).slice(2, 10);
}

// A fresh bout in a category, with its number and pair (none: null), and the category's
// bout time on its clock: every way a new bout begins.
function freshBout(cat, no, a, b) {
  const nb = blank();
  nb.cat = cat;
  nb.a = a || null;
  nb.b = b || null;
  nb.no = no;
  nb.time.dur = catDur(cat) * 1000;
  nb.time.left = nb.time.dur;
  nb.who = boutWho(cat, nb.a, nb.b);
  return nb;
}

// Who is to fight, and in which category, as the bout begins: its protocol row names them
// so whatever becomes of the list before the bout is filed.
function boutWho(cat, a, b) {
  const c = (Array.isArray(S.cats) ? S.cats : []).find(x => x && x.id === cat);
  const one = id => { const x = athOf(id); return x ? { name: txt(x.name), club: txt(x.club) } : null; };
  return { title: c ? txt(c.title) : '', a: one(a), b: one(b) };
}

export { rulesWith, freshBout, sumText, remember, add, autoWin, finish, endByTime, cleanWin, submitWin, undo, judgesWin,
  boutBegun, boutKept, newBout, scoreLead, gsShido };
