// Osaekomi: timing a hold-down while the clock runs, scoring it by the step it
// reached, and the operator's own step seconds and switches.
import { RULES, SCORE_NAMES } from './sport.js';
import { CHANGED, asked } from './act.js';
import { toast, $, toastFail } from './screen.js';
import { S } from './state.js';
import { fieldsReset, patched, put } from './render.js';
import { fieldVal } from './roster.js';
import { remember, autoWin } from './rules.js';
import { now, elapsed, timeOver, timeUp } from './clock.js';

// The rules' own steps, taken before any operator setting replaces
// RULES.hold.steps; frozen so that nothing can move them later.
const HOLD_ALL = Object.freeze(RULES.hold.steps.map(st => Object.freeze({ s: st.s, p: st.p })));
const HOLD_MIN = 1;
const HOLD_MAX = 90;

function holdClamp(v) {
  return Math.min(HOLD_MAX, Math.max(HOLD_MIN, v));
}

function holdSet() {
  const hs = S.hs && typeof S.hs === 'object' ? S.hs : null;
  return {
    sec: hs && Array.isArray(hs.sec) ? hs.sec.slice() : [],
    off: hs && Array.isArray(hs.off) ? hs.off.slice() : [],
  };
}

// Seconds of default step i as the operator set them, or the rules' seconds.
function holdStepSec(i, hs) {
  const v = hs.sec[i];
  return typeof v === 'number' && isFinite(v) && v !== 0 ? holdClamp(v) : HOLD_ALL[i].s;
}

function applyHold() {
  const hs = holdSet();
  const steps = [];
  HOLD_ALL.forEach((st, i) => {
    if (hs.off[i] !== true) steps.push({ s: holdStepSec(i, hs), p: st.p });
  });
  // Array sort is stable, so equal seconds keep the rules' order.
  steps.sort((x, y) => x.s - y.s);
  if (!steps.length && HOLD_ALL.length) {
    const top = HOLD_ALL[HOLD_ALL.length - 1];
    steps.push({ s: top.s, p: top.p });
  }
  RULES.hold.steps = steps;
}

function holdMax() {
  const steps = RULES.hold.steps;
  return steps && steps.length ? steps[steps.length - 1].s : 20;
}

function holdName(k) {
  return SCORE_NAMES[k] || String(k);
}

function holdSec() {
  const b = S.bout;
  if (!b || !b.hold) return 0;
  return Math.max(0, Math.floor((now() - (Number(b.holdFrom) || 0)) / 1000));
}

function holdStepsText() {
  return RULES.hold.steps.map(st => st.s + ' с — ' + holdName(st.p)).join(', ');
}

function startHold(side) {
  const b = S.bout;
  if (side !== 'a' && side !== 'b') return;
  if (b.win) return;
  if (b.hold === side && b.time.run) return stopHold();
  // Past the bell a running hold may still end, but no new one begins.
  if (!b.time.run || timeOver()) { toastFail('Удержание считается во время схватки'); return; }
  // A hold of the other side is dropped unscored: the new one counts from 0.
  remember();
  b.hold = side;
  b.holdFrom = now();
  return CHANGED;
}

// Saved by the action or the tick that ended the hold.
function stopHold() {
  const b = S.bout;
  if (!b.hold) return;
  const sec = holdSec();
  const side = b.hold;
  b.hold = null;
  const c = b.sc[side];
  c.hold = Math.max(Number(c.hold) || 0, sec);
  let p = null;
  for (const st of RULES.hold.steps) if (st.s <= sec) p = st.p;
  if (p) {
    c[p] = (Number(c[p]) || 0) + 1;
    toast(RULES.hold.t + ' ' + sec + ' с — ' + holdName(p));
    b.log.push({ e: 'score', side: side, kind: 'hold', hold: true, p: p, sec: sec, at: elapsed() });
    autoWin(side, p);
  }
  // A hold that ran past the bell was all that kept the regular time from ending.
  if (timeOver()) timeUp();
  return CHANGED;
}

// The tick's part while a hold runs: patch the counters in place, end at the top step
// (CHANGED, for the tick to save).
function holdTick() {
  if (!S.bout.hold) return;
  const top = holdMax();
  const sec = holdSec();
  const shown = Math.min(top, sec);
  // The clock's seconds wake the tick as well: only what changed is written (a write with
  // the same text would still have the browser lay out and paint again).
  const num = $('.medtag.hold b');
  const numText = String(Math.floor(shown));
  const bar = $('.medtag.hold .osbar span');
  const width = (shown / top * 100).toFixed(1) + '%';
  const btn = $('.btns .os.on');
  const btnText = RULES.hold.t + ' — ' + sec + ' с';
  if (num && num.textContent !== numText) { put(num, numText); patched(num); }
  // The style reads back in its own form ("25%" for "25.0%"): compared with what was set.
  if (bar && bar.__width !== width) { bar.style.width = width; bar.__width = width; patched(bar); }
  if (btn && btn.textContent !== btnText) { put(btn, btnText); patched(btn); }
  if (sec >= top) return stopHold();
}

function saveHold() {
  const sec = [];
  const off = [];
  HOLD_ALL.forEach((st, i) => {
    const txt = fieldVal('#h' + i).trim();
    const on = asked(() => { const box = document.getElementById('h' + i + 'on'); return box ? box.checked : true; });
    const v = txt === '' ? 0 : Number(txt);
    sec.push(v && isFinite(v) ? holdClamp(v) : st.s);
    off.push(on === false);
  });
  fieldsReset(HOLD_ALL.flatMap((st, i) => ['#h' + i, '#h' + i + 'on']));
  S.hs = { sec: sec, off: off };
  applyHold();
  toast('Удержание: ' + holdStepsText());
  return CHANGED;
}

function holdDef() {
  S.hs = null;
  S.hsec = null;
  applyHold();
  toast('По правилам: ' + holdStepsText());
  return CHANGED;
}

// Only the field's state follows the box; nothing is kept until "saveHold".
function holdSwitch(el) {
  const f = document.getElementById('h' + el.getAttribute('data-i'));
  if (f) f.disabled = !el.checked;
}

export { HOLD_ALL, holdSet, applyHold, holdMax, holdName, holdSec, startHold, stopHold, holdTick, saveHold, holdDef,
  holdSwitch };
