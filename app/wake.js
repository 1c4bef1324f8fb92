// The screen stays awake while a bout is on the panel or a board is open: a screen wake
// lock, asked for again when the window is shown again (the browser lets it go with a
// hidden window) and let go after WAKE_IDLE_MS in which nothing ran (no clock, no hold,
// no change of the state). S.wake false switches it off; where the browser has no wake
// lock nothing changes. The settings screen tells what this window holds.
import { isTablo, tabName, $, toast } from './screen.js';
import { S } from './state.js';
import { u, render, fieldsReset, setCard } from './render.js';
import { now } from './clock.js';
const WAKE_IDLE_MS = 30 * 60 * 1000;
// A change of the state is checked as it is drawn (wakeDrawn); the timer only has to see a
// running clock or hold, and the idle time running out, which need no second's precision:
// a window's every wake-up costs the browser a task.
const WAKE_CHECK_MS = 10000;

let wakeLock = null;
let wakeAsking = false;
// A refused request is asked again only once something changes (the window shown again,
// a new state), not every second.
let wakeRefused = false;
let wakeBusyAt = 0;
let wakeSeq = null;
let wakeShown = '';
let wakeBound = false;
let wakeQueued = false;

function wakeHas() {
  try { return !!(navigator.wakeLock && typeof navigator.wakeLock.request === 'function'); } catch (e) { return false; }
}

function boutOn() {
  const b = S.bout, t = b.time;
  return !!(t.run || b.hold || (b.a && b.b) || b.log.length || t.left < t.dur);
}

function wakeWant() {
  return S.wake !== false && wakeHas() && !document.hidden && (isTablo() || boutOn()) && now() - wakeBusyAt < WAKE_IDLE_MS;
}

function wakeCheck() {
  const b = S.bout;
  if (b.time.run || b.hold || S.seq !== wakeSeq) {
    if (S.seq !== wakeSeq) wakeRefused = false;
    wakeBusyAt = now();
    wakeSeq = S.seq;
  }
  const want = wakeWant();
  if (want && !wakeLock && !wakeAsking && !wakeRefused) wakeAsk();
  else if (!want && wakeLock) wakeLet();
  wakeShow();
}

function wakeAsk() {
  wakeAsking = true;
  let p;
  try { p = navigator.wakeLock.request('screen'); } catch (e) { p = Promise.reject(e); }
  Promise.resolve(p).then(lock => {
    wakeAsking = false;
    if (!lock) return;
    if (!wakeWant()) { wakeFree(lock); return; }
    wakeLock = lock;
    try {
      lock.addEventListener('release', () => { if (wakeLock === lock) { wakeLock = null; wakeShow(); } });
    } catch (e) { /* a lock without events: it is checked when let go */ }
    wakeShow();
  }, () => {
    wakeAsking = false;
    wakeRefused = true;
    wakeShow();
  });
}

function wakeLet() {
  const lock = wakeLock;
  wakeLock = null;
  wakeFree(lock);
}

function wakeFree(lock) {
  try {
    const p = lock.release();
    if (p && typeof p.catch === 'function') p.catch(() => {});
  } catch (e) { /* already let go */ }
}

function wakeText() {
  if (!wakeHas()) return 'Этот браузер не умеет держать экран включённым — сон экрана задаётся в настройках Windows.';
  if (S.wake === false) return 'Выключено: экран гаснет, как задано в Windows.';
  if (wakeLock) return 'Сейчас экран этого окна не гаснет.';
  if (wakeRefused) return 'Браузер не дал держать экран включённым — сон экрана задаётся в настройках Windows.';
  return 'Сейчас экран может гаснуть: он держится, пока на пульте идёт схватка или открыто табло, и отпускается через ' +
    '30 минут, когда ничего не происходит.';
}

function wakeCard() {
  return setCard('Экран', '<label class="wakeon"><input type="checkbox" id="wakeOn"' +
    (S.wake !== false ? ' checked' : '') + '> Не давать экрану гаснуть во время схваток</label>' +
    '<p class="muted sm" id="wakeState">' + u(wakeText()) + '</p>');
}

// The settings screen follows what the window holds.
function wakeShow() {
  const t = wakeText();
  if (t === wakeShown) return;
  wakeShown = t;
  if (!isTablo() && tabName() === 'nastroyki' && $('#wakeState')) render();
}

// The lock follows the saved switch at once (wakeCheck reads the new save as a change).
function wakeSet(on) {
  S.wake = !!on;
  fieldsReset(['#wakeOn']);
  return () => {
    wakeCheck();
    toast(on ? 'Экран не будет гаснуть во время схваток' : 'Экран гаснет, как задано в Windows');
  };
}

// After a redraw, once the drawing is over: a check may draw the settings screen again.
function wakeDrawn() {
  if (!wakeBound || wakeQueued) return;
  wakeQueued = true;
  queueMicrotask(() => {
    wakeQueued = false;
    wakeCheck();
  });
}

function bindWake() {
  wakeBound = true;
  wakeBusyAt = now();
  wakeSeq = S.seq;
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) return;
    wakeRefused = false;
    wakeBusyAt = now();
    wakeCheck();
  });
  setInterval(wakeCheck, WAKE_CHECK_MS);
  wakeCheck();
}

export { wakeSet, bindWake, wakeCard, wakeDrawn };
