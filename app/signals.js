// End-of-bout signals: synthesised with Web Audio at play time, no sound files.
// The switch and the settings live in storage of their own, outside S, so they are
// never broadcast: every window reads them when it needs them.
import { SPORT } from './sport.js';
import { isTablo, toast } from './screen.js';
import { S } from './state.js';
import { left, gsOut } from './clock.js';
const SND_KEY = 'veltor-snd-' + SPORT;
const SND_KEY2 = 'veltor-snd2-' + SPORT;
// id → label, in the order the settings screen lists them
const SNDS = { gudok: 'Гудок', gong: 'Гонг', hokkey: 'Хоккейный гудок' };
const SND_DEF = { type: 'gudok', vol: 0.8, len: 2.5 };

let sndOn = true;
let AC = null;
let sndEnded = false;
// The last press in this window found the audio held back: a press on the sound button
// then lets the sound in instead of switching it off.
let sndFreed = false;
// A pointer is down: the sound button keeps its look until it is released. The audio let in
// by the press would otherwise shrink the held-back button's wide hint to the small sign
// under the pointer, the release would land beside it, and the click would be lost.
let sndPressing = false;
// The scoreboard's sound button, shown again when the audio's state changes: tablo.js
// reads the switch here, so it is handed in at start-up (wiring.js).
let signalsUp = null;

function signalsWith(h) {
  signalsUp = h;
}

// The scoreboard's sound button switches the sound and lets held-back audio in.
function setSndOn(v) {
  sndOn = v;
}

function setSndFreed(v) {
  sndFreed = v;
}

function sndRead() {
  try { sndOn = localStorage.getItem(SND_KEY) !== '0'; } catch (e) { sndOn = true; }
}

// A stored 0 counts as "not set", so it gives the default rather than the lower bound.
function sndNum(v, def, lo, hi) {
  const n = Number(v);
  return Math.min(hi, Math.max(lo, n ? n : def));
}

function sndSet() {
  let o = null;
  try { o = JSON.parse(localStorage.getItem(SND_KEY2)); } catch (e) { o = null; }
  if (!o || typeof o !== 'object') o = {};
  return {
    type: Object.prototype.hasOwnProperty.call(SNDS, o.type) ? o.type : SND_DEF.type,
    vol: sndNum(o.vol, SND_DEF.vol, 0.1, 1),
    len: sndNum(o.len, SND_DEF.len, 1, 5),
  };
}

function sndSave(part) {
  const o = Object.assign(sndSet(), part || {});
  try { localStorage.setItem(SND_KEY2, JSON.stringify(o)); } catch (e) { /* the setting just does not stick */ }
  return o;
}

function sndName(id) {
  return Object.prototype.hasOwnProperty.call(SNDS, id) ? SNDS[id] : id;
}

// Browsers start a context suspended until the user interacts, so every call nudges it.
function audioCtx() {
  if (!AC) {
    try {
      const C = window.AudioContext || window.webkitAudioContext;
      if (!C) return null;
      AC = new C();
      AC.addEventListener('statechange', sndStateShow);
    } catch (e) { AC = null; return null; }
  }
  try {
    if (AC.state === 'suspended') {
      const p = AC.resume();
      if (p && p.catch) p.catch(() => {});
    }
  } catch (e) { /* stays silent */ }
  return AC;
}

function tone(ctx, type, f, t0, len, peak, f2) {
  const o = ctx.createOscillator();
  const g = ctx.createGain();
  o.type = type;
  o.frequency.setValueAtTime(f, t0);
  if (f2) o.frequency.linearRampToValueAtTime(f2, t0 + len);
  g.gain.setValueAtTime(0.0001, t0);
  g.gain.linearRampToValueAtTime(peak, t0 + 0.02);
  g.gain.setValueAtTime(peak, t0 + Math.max(0.03, len - 0.08));
  g.gain.linearRampToValueAtTime(0.0001, t0 + len);
  o.connect(g);
  g.connect(ctx.destination);
  o.start(t0);
  o.stop(t0 + len + 0.05);
  return o;
}

function playSnd(over) {
  const ctx = audioCtx();
  if (!ctx) return;
  const o = Object.assign(sndSet(), over || {});
  const V = o.vol, L = o.len;
  try {
    const t0 = ctx.currentTime;
    if (o.type === 'gudok') {
      tone(ctx, 'sawtooth', 196, t0, L, 0.17 * V);
      tone(ctx, 'sawtooth', 294, t0, L, 0.11 * V);
    } else if (o.type === 'hokkey') {
      tone(ctx, 'square', 165, t0, L, 0.16 * V);
      tone(ctx, 'square', 167, t0, L, 0.12 * V);
      tone(ctx, 'sawtooth', 330, t0, L, 0.08 * V);
    } else if (o.type === 'gong') {
      // struck partials ring on past the set length and die away exponentially
      [196, 392, 523].forEach((f, i) => {
        const osc = ctx.createOscillator();
        const g = ctx.createGain();
        osc.frequency.setValueAtTime(f, t0);
        g.gain.setValueAtTime(0.45 * V / (i + 1), t0);
        g.gain.exponentialRampToValueAtTime(0.001, t0 + L + 1.5);
        osc.connect(g);
        g.connect(ctx.destination);
        osc.start(t0);
        osc.stop(t0 + L + 1.5);
      });
    }
  } catch (e) { /* what was scheduled still sounds */ }
}

// Until the first click in a window the browser keeps its audio suspended, and the end
// signal would not sound. The scoreboard asks for its context at once, to show that.
function sndBlocked() {
  if (!sndOn) return false;
  const ctx = audioCtx();
  return !!ctx && ctx.state !== 'running' && ctx.state !== 'closed';
}

function sndStateShow() {
  if (isTablo() && !sndPressing) signalsUp.tbSndShow();
}

// A press anywhere lets the browser start the audio (see bindTablo).
function sndPress() {
  if (!sndOn) return;
  sndPressing = true;
  sndFreed = sndBlocked();
  audioCtx();
}

// The release has found its element already: what the audio's start changed is shown now.
function sndRelease() {
  if (!sndPressing) return;
  sndPressing = false;
  sndStateShow();
}

function gong() {
  if (sndOn) playSnd();
}

// Sounds once per change from "running" to "ended" as the scoreboard's redraws see it.
function sndWatch() {
  const b = S.bout;
  const t = b.time || {};
  // A hold running past the bell keeps the bout going: the end comes with the hold's.
  const ended = !!b.win || ((!!t.dur && left() <= 0 || gsOut()) && !(t.run && b.hold));
  if (ended && !sndEnded && isTablo()) gong();
  sndEnded = ended;
}

function sndTypeChange(v) {
  sndSave({ type: v });
  audioCtx();
  playSnd();
  toast('Сигнал: ' + sndName(v));
}

function sndVolChange(v) {
  sndSave({ vol: Number(v) });
  audioCtx();
  playSnd();
}

function sndLenChange(v) {
  sndSave({ len: Number(v) });
  audioCtx();
  playSnd();
}

function sndTry() {
  audioCtx();
  playSnd();
}

export { signalsWith, SND_KEY, SNDS, sndOn, sndFreed, setSndOn, setSndFreed, sndRead, sndSet, sndName, audioCtx,
  playSnd, sndBlocked, sndPress, sndRelease, sndWatch, sndTypeChange, sndVolChange, sndLenChange, sndTry, SND_KEY2 };
