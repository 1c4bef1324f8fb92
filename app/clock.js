// The bout clock. It keeps no counter of its own: every reading is worked out
// from the time record and the time of day, so all windows agree without messages.
import { DRAW, DRAW_WHY } from './sport.js';
import { CHANGED } from './act.js';
import { toast, $, isTablo, toastFail } from './screen.js';
import { num } from './record.js';
import { S, save } from './state.js';
import { render, patched, put } from './render.js';
import { athOf, catGs, catDraw, catDur, fieldVal } from './roster.js';
import { remember, finish, endByTime } from './rules.js';
// The tick is set for the next moment a shown text changes or the time runs out, at most
// this long ahead: with nothing running it only looks for a jump of the system time.
const TICK_MS = 1000;
const GS_OUT_JUDGES = 'Время Golden Score вышло — решение судей';
// A larger gap between the time of day and this window's own count of it is a jump
// of the system time (a correction, a laptop waking up), not a slow timer.
const JUMP_MS = 1000;

let tickTimer = 0;
let tickBound = false;
// The time of day as this window counts it: the system time at start-up carried on by
// performance.now(), which no change of the system time moves. Instants stay epoch
// milliseconds, the one frame that every window and the stored record share.
let monoBase = Date.now() - performance.now();
// The hold's tick, its stop and its counter's second, which follow the clock's, and the
// board's look for its panel: hold.js and sync.js read the clock, so they are handed in at
// start-up (wiring.js).
let clockUp = null;

function clockWith(h) {
  clockUp = h;
}

function now() {
  return Math.round(monoBase + performance.now());
}

// Run before anything reads or sets an instant: the tick, an operator's action, a state
// from another window. A jump of the time of day moves this window's count onto the new
// time, and the running instants of the bout with it, so the bout itself does not move;
// the re-based state is saved once, and the other windows adopt it. As a window checks
// before it adopts, it has moved its own count already when a re-based state comes in,
// and never moves that state a second time.
function clockCheck() {
  const j = Date.now() - now();
  if (Math.abs(j) <= JUMP_MS) return;
  monoBase += j;
  if (rebase(S.bout, j)) save();
}

// Moves every instant of the bout that a reading counts from: the running clock, the
// running hold, and running clocks kept in undo snapshots (undo brings them back).
function rebase(b, j) {
  let moved = false;
  if (b.time.run) { b.time.at += j; moved = true; }
  if (b.hold) { b.holdFrom = (Number(b.holdFrom) || 0) + j; moved = true; }
  b.undo = b.undo.map(x => {
    try {
      const snap = JSON.parse(x);
      if (!snap.time || !snap.time.run) return x;
      snap.time.at += j;
      moved = true;
      return JSON.stringify(snap);
    } catch (e) { return x; }
  });
  return moved;
}

function mmss(ms) {
  let s = Math.round(ms / 1000);
  if (!(s > 0)) s = 0;
  const r = s % 60;
  return Math.floor(s / 60) + ':' + (r < 10 ? '0' : '') + r;
}

function dgs(txt) {
  return String(txt).replace(/[0-9]/g, d => '<i class="dg">' + d + '</i>');
}

function left() {
  const b = S.bout, t = b.time;
  if (b.gsInf) return 0;
  if (t.run) return Math.max(0, t.left - Math.max(0, now() - t.at));
  return t.left;
}

// Counts up to the age group's Golden Score limit, where there is one.
function gsUp() {
  const t = S.bout.time;
  const v = Math.max(0, (t.left || 0) + (t.run ? Math.max(0, now() - t.at) : 0));
  const top = gsMax();
  return top ? Math.min(top, v) : v;
}

// The Golden Score limit of the bout's age group in ms; 0: none, and none outside it.
function gsMax() {
  const b = S.bout;
  return b.gsInf ? catGs(b.cat) * 1000 : 0;
}

// The Golden Score clock stands at its limit (or would, running).
function gsOut() {
  const top = gsMax();
  return top > 0 && gsUp() >= top;
}

// Starts, stops and corrections of the clock, counted in the bout: undo brings a snapshot's
// time record back only while the count is the snapshot's.
function clockTouch() {
  S.bout.clk = num(S.bout.clk) + 1;
}

function clockTxt() {
  return S.bout.gsInf ? '+' + mmss(gsUp()) : mmss(left());
}

// What the clock shows as a number: counted-up time in unlimited Golden
// Score, remaining time otherwise. Stops and corrections store this.
function clockReading() {
  return S.bout.gsInf ? gsUp() : left();
}

// A bout's full regular time, ms: its own duration, in unlimited Golden Score the regular
// time it had before; for a bout that has none recorded, its category's bout time.
function fullTime(b) {
  const v = num(b.gsInf ? b.gsBase : b.time && b.time.dur);
  return v > 0 ? v : catDur(b.cat) * 1000;
}

function elapsed() {
  const b = S.bout;
  if (b.gsInf) return fullTime(b) + gsUp();
  return Math.max(0, b.time.dur - left());
}

function toggleClock() {
  const b = S.bout, t = b.time;
  if (b.win) return;
  if (t.run) {
    // Stopped once the regular time is over (a hold running past the bell, or before
    // the tick got there): the end of the time is dealt with as the tick would.
    if (timeOver()) {
      if (b.hold) clockUp.stopHold();
      if (t.run) timeUp();
      return CHANGED;
    }
    clockTouch();
    t.left = clockReading();
    t.run = false;
    if (b.hold) clockUp.stopHold();
  } else {
    // At the Golden Score limit the judges decide; a correction gives time back first.
    if (gsOut()) {
      toastFail(GS_OUT_JUDGES);
      return;
    }
    clockTouch();
    if (!b.log.length) b.log.push({ e: 'hajime', at: 0 });
    if (!b.gsInf && t.left <= 0) t.left = fullTime(b);
    t.at = now();
    t.run = true;
  }
  return CHANGED;
}

function shiftClock(d) {
  return clockTo(clockReading() + d * 1000);
}

// A correction: the clock shows `ms` from now, running on or standing as it was.
function clockTo(ms) {
  const t = S.bout.time;
  clockTouch();
  t.left = Math.max(0, ms);
  if (gsMax()) t.left = Math.min(gsMax(), t.left);
  t.at = now();
  return CHANGED;
}

// A time as the operator types it: «0:45», «45» (seconds, up to 99) or «1:30»; three or four
// digits are minutes and seconds («130» is 1:30); a «+» before a Golden Score time is its
// sign. ms, or null for anything else.
function clockParse(text) {
  const s = String(text == null ? '' : text).trim().replace(/^\+/, '');
  const p = /^(\d{1,2})[:.,](\d\d)$/.exec(s) || /^(\d{1,2})(\d\d)$/.exec(s);
  if (p) return Number(p[2]) < 60 ? (Number(p[1]) * 60 + Number(p[2])) * 1000 : null;
  return /^\d{1,2}$/.test(s) ? Number(s) * 1000 : null;
}

// A typed time for the clock of the bout as it stands ({ ms }), or why the bout cannot take
// it ({ err }): the regular time's remaining time up to its full length, the counted-up
// Golden Score time up to the age group's limit, where there is one.
function clockTyped(text) {
  const ms = clockParse(text);
  if (ms === null) return { err: 'Время «' + String(text == null ? '' : text).trim() + '» не понято: пишите 0:45, 45 или 1:30' };
  const b = S.bout, top = b.gsInf ? gsMax() : fullTime(b);
  if (top && ms > top) {
    return { err: mmss(ms) + ' — больше, чем длится ' + (b.gsInf ? 'Golden Score' : 'схватка') + ' (' + mmss(top) + '): время не изменено' };
  }
  return { ms: ms };
}

// The clock's field (dialogs.js): the typed time is a correction, as ±1 and ±10 are.
function typedClock() {
  const got = clockTyped(fieldVal('#clockIn'));
  if (got.err) {
    toastFail(got.err);
    return;
  }
  return clockTo(got.ms);
}

function enterGs() {
  const b = S.bout;
  remember();
  // Read before the bout is in Golden Score, where the full time is the base itself.
  const base = fullTime(b);
  b.gs = true;
  b.gsInf = true;
  b.gsBase = base;
  b.time = { dur: 0, left: 0, run: false, at: now() };
  b.log.push({ e: 'gs', at: elapsed() });
  const top = gsMax();
  toast(top ? 'Golden Score: до ' + mmss(top) + ', первая оценка решает схватку'
    : 'Golden Score: время идёт без ограничения, первая оценка решает схватку');
  return CHANGED;
}

// The regular time, or a limited Golden Score, has run out on a running clock that
// nothing has stopped yet.
function timeOver() {
  const b = S.bout;
  if (!b.time.run || b.win) return false;
  return b.gsInf ? gsOut() : b.time.dur > 0 && left() <= 0;
}

// What the tick finds (the end of a hold, of the time) is saved once and drawn once, as an
// operator's action is (dispatch.js), but as no action of anyone's: every window's tick
// finds it again.
function tick() {
  clockCheck();
  const b = S.bout;
  if (!b.time.run) return;
  clkShow($('.clk'));
  // An osaekomi running at the bell goes on: the clock stays at 0:00 while the hold
  // counts and scores by its steps; its end deals with the end of the time (stopHold).
  let changed = b.hold ? clockUp.holdTick() === CHANGED : false;
  if (!b.hold && timeOver()) {
    timeUp();
    changed = true;
  }
  if (!changed) return;
  save();
  render();
}

// Of the clock's digits only those that changed are rewritten, so that the browser has
// the least to lay out and paint again.
function clkShow(clk) {
  if (!clk) return;
  const text = clockTxt();
  // A freshly drawn element shows what it was drawn with.
  const was = clk.__shown !== undefined ? clk.__shown : clk.textContent;
  if (was === text) return;
  clk.__shown = text;
  const digits = clk.children;
  // Compared character by character, not by patterns: a pattern run once a second is run
  // cold each time, and cost the tick more than all the rest of its script.
  let same = typeof was === 'string' && was.length === text.length;
  let k = 0;
  for (let i = 0; same && i < text.length; i++) {
    const c = text[i], d = c >= '0' && c <= '9';
    if (d !== (was[i] >= '0' && was[i] <= '9') || (!d && c !== was[i])) same = false;
    else if (d) {
      if (k < digits.length && c !== was[i]) put(digits[k], c);
      k++;
    }
  }
  // Another shape (10:00 to 9:59, Golden Score's "+"): drawn anew.
  if (!same || k !== digits.length) clk.innerHTML = dgs(text);
  patched(clk);
}

// The end of the regular time, found by every window on its own tick: the clock stops
// at 0:00 and the scores decide, or the bout is level. Saved by the tick or the action
// that found it.
function timeUp() {
  const b = S.bout;
  if (b.gsInf) {
    gsTimeUp();
    return;
  }
  b.time.run = false;
  b.time.left = 0;
  if (!b.win) endByTime();
  if (isTablo()) return;
  if (b.win) {
    const ath = athOf(b[b.win]);
    toast('Время вышло. Победа: ' + (ath ? ath.name : (b.win === 'a' ? 'белый' : 'синий')));
  } else {
    toast('Время вышло, счёт равный — решение судей или добавьте время');
  }
}

// The end of a limited Golden Score: the clock stops at the limit, and the age group's rule
// makes it a draw, or leaves it to the judges (the panel's dialog asks them, dialogs.js). Undo takes a draw
// back to the clock standing at the limit, undecided.
function gsTimeUp() {
  const b = S.bout;
  b.time.left = gsMax();
  b.time.run = false;
  const draw = catDraw(b.cat);
  if (draw) {
    remember();
    finish(DRAW, DRAW_WHY);
  }
  if (isTablo()) return;
  toast(draw ? 'Время Golden Score вышло: ' + DRAW_WHY : GS_OUT_JUDGES);
}

// Each wake-up of a window costs the browser a task and often a frame, so the tick is not
// run at a fixed rate but set for the next moment it has something to do: the clock's next
// shown second, the hold counter's next second (its top step among them), the end of the
// time. A redraw sets it again, as the state it drew may run otherwise. Timers, like now(),
// follow the monotonic time, so a jump of the system time moves no moment.
function tickIn() {
  const b = S.bout, t = b.time;
  if (!t.run) return TICK_MS;
  const at = num(t.at);
  const tl = num(t.left);
  let next = Infinity;
  if (b.gsInf) {
    const v = gsUp(), top = gsMax();
    if (!top || v < top) next = at - tl + Math.round(v / 1000) * 1000 + 500;
    if (top && v < top) next = Math.min(next, at - tl + top);
  } else {
    const l = left();
    const s = Math.round(l / 1000);
    // Shown as s until less than s - 0.5 seconds are left; nothing shown changes past 0.
    if (l > 0) next = at + tl - (s > 0 ? s * 1000 - 501 : 0);
  }
  if (b.hold) {
    const from = Number(b.holdFrom) || 0;
    next = Math.min(next, from + (clockUp.holdSec() + 1) * 1000);
  }
  if (!b.hold && timeOver()) return 0;
  return Math.min(TICK_MS, Math.max(1, next - now()));
}

function tickRun() {
  tickTimer = 0;
  clockUp.linkTick();
  tick();
  tickPlan();
}

function tickPlan() {
  clearTimeout(tickTimer);
  tickTimer = setTimeout(tickRun, tickIn());
}

// The first tick comes at once and brings what the window shows up to the time; a hidden
// window's timers are slowed by the browser, so shown again it catches up at once too.
function startTick() {
  clearTimeout(tickTimer);
  tickTimer = setTimeout(tickRun, 0);
  if (tickBound) return;
  tickBound = true;
  document.addEventListener('visibilitychange', () => { if (!document.hidden) tickRun(); });
}

export { clockWith, now, clockCheck, mmss, dgs, left, gsUp, clockTxt, clockReading, fullTime, elapsed, toggleClock,
  shiftClock, clockParse, clockTyped, typedClock, enterGs, timeOver, timeUp, startTick, tickPlan, gsOut, GS_OUT_JUDGES };
