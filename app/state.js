// The state record S, loading it from storage, and its saves: the order of saves each
// takes (order.js), the stored form each writes (stored.js: the whole record under KEY,
// the small one under LIVE_KEY laid over it), and when the texts are written. The whole
// record is written again when a list changes, when the window hides or closes
// (storeLeave), and by the first save WHOLE_EVERY_MS after the last one, so that an older
// page, which reads KEY alone, finds the bout of at most that long ago even after a crash.
import { KEY } from './sport.js';
import { curAct, keptOver } from './act.js';
import { toastFail } from './screen.js';
import { stateDefaults, stateOf, isRec } from './record.js';
import { WIN_ID, seqOf, seqFits, saveKey, sameKey, actsWith } from './order.js';
import { LIVE_KEY, parseRec, pairRec, pairKey, overlay, listsSame, baseOf, storedText, liveText } from './stored.js';

const STORE_FAIL = 'Не удалось сохранить данные в браузере — при закрытии окна они пропадут';
const STORE_FAIL_MS = 10000;
const WRITE_SPACE = 4;
// A write shorter than this is a small record's (or a busy moment's) and waits for nothing.
const WRITE_SLOW_MS = 8;
const WHOLE_EVERY_MS = 30000;
// Saves whose lists this window remembers, the latest last: a whole record another window
// wrote is a base for this window's small records when its lists are this window's own.
const KNOWN_MAX = 32;

let S = stateDefaults();
let writeDue = false;
let storeFailed = false;
// The last write: when it ended and how long it took (performance.now, ms).
let writeEnd = 0;
let writeMs = 0;
// A stored state the screens could not be drawn from (render.js): until the operator acts,
// nothing is saved over the stored text (a tick's time-out would otherwise write the damage back).
let damaged = false;
// What a save sets off beyond storage, handed in at start-up (wiring.js): the state message
// to the other windows (sync.js) and the durable copy (durable.js), both made from S.
let stateUp = null;

function stateWith(h) {
  stateUp = h;
}
// The whole record under KEY as this window knows it: its place in the order and its lists
// ({ v: the list, n: its length } by name), null when unknown; when it was last written
// (by any window); the place of the small record laid over it, null when none is.
let base = null;
let wholeAt = 0;
let liveKey = null;
let known = [];

// Another file's write of S (an adopted or restored state) and of the pending write.
function setS(rec) {
  S = rec;
}

function setWriteDue(v) {
  writeDue = v;
}

function setDamaged(v) {
  damaged = v;
}

// The state a reload reads (pairRec), over the defaults (stateOf). A stored value that is
// not a record ("5", "null", a list, a text) is corrupt and ignored whole. The fields keep
// the stored order (the missing ones follow), so a window that loads a state holds it as
// the window that saved it, field for field.
function loadState() {
  const st = storedPair();
  const p = pairRec(st ? st.whole : null, st ? st.live : null);
  base = p.w ? baseOf(p.w) : null;
  liveKey = p.live ? saveKey(p.rec) : null;
  S = stateOf(p.rec);
  // A counter the order does not take (crafted, or 2^53 kept by a page that took one): the
  // state stays, its order rises from none, and its first save writes the whole record.
  if (!seqFits(S)) {
    S.seq = 0;
    base = liveKey = null;
  }
  keepLists(S);
}

// Writing a big state to storage (a tournament list and a long bout: a megabyte of text)
// takes longer than drawing the screen. A visible window therefore sends the state to the
// other windows at once and writes it in a task of its own, which the browser runs after
// drawing the new frame; saves made meanwhile share that one write. A hidden window has
// nothing to draw and writes at once, as does a window being hidden or closed with a
// write still to make. Adoption settles a waiting write first (syncOffer).
function save() {
  if (damaged) return;
  stamp();
  const queued = writeDue;
  writeDue = true;
  if (document.hidden) writeStored();
  else if (!queued) writeLater();
  stateUp.postState();
}

// The save's place in the order and the action it includes.
function stamp() {
  const seq = Math.max(0, seqOf(S)) + 1;
  if (curAct) {
    curAct.saved = true;
    S.acts = actsWith(S.acts, curAct.n);
  }
  // Kept the record's last members, where storage events look for them (tailKey):
  // a field added later (the hold settings, say) would otherwise follow them.
  delete S.from;
  delete S.auto;
  delete S.seq;
  S.from = WIN_ID;
  S.auto = !curAct && !keptOver;
  S.seq = seq;
  keepLists(S);
}

// The lists of a save this window made or took, by its place in the order.
function keepLists(rec) {
  known.push(baseOf(rec));
  if (known.length > KNOWN_MAX) known.shift();
}

function knownAt(key) {
  for (let i = known.length - 1; i >= 0; i--) if (sameKey(known[i].key, key)) return known[i];
  return null;
}

// Another window wrote a whole record, or one was taken from the durable copy (its place
// `key`; `rec` the record when parsed).
function heardWhole(key, rec) {
  wholeAt = performance.now();
  liveKey = null;
  const k = key && knownAt(key);
  base = rec ? baseOf(rec) : k ? { key: key, lists: k.lists } : null;
}

// Another window wrote a small record, of that place in the order.
function heardLive(key) {
  liveKey = key;
}

// The state of a small record another window wrote, with the lists of its base: this
// window's own when it knows that save's, else those of the whole record in storage when
// that is the base. Null when the record is not one or its base is gone.
function liveRec(text) {
  const l = parseRec(text);
  if (!l || !Array.isArray(l.base)) return null;
  const k = knownAt(l.base);
  let w = null;
  if (k) {
    w = { seq: l.base[0], auto: l.base[1] === 0, from: l.base[2] };
    for (const [name, x] of k.lists) w[name] = x.v;
  } else {
    let whole = null;
    try { whole = localStorage.getItem(KEY); } catch (e) { return null; }
    w = parseRec(whole);
  }
  return w ? overlay(w, l) : null;
}

// The place in the order of the state a reload would read now, null for none.
function storedKey() {
  const st = storedPair();
  return st ? pairKey(st.whole, st.live) : null;
}

// The two stored texts as they stand (null for a key not set), or null when storage refuses.
function storedPair() {
  try {
    return { whole: localStorage.getItem(KEY), live: localStorage.getItem(LIVE_KEY) };
  } catch (e) { return null; }
}

// A save that counts only once it is in storage (a restored file, another mat's rows):
// written at once, and posted to the other windows only then. When storage refuses it, or
// its text cannot be made, the error is returned, nothing is posted and the save's place
// in the order is put back; the caller puts its state back (the stored text is still the old).
function saveStored() {
  const was = curAct ? curAct.saved : false;
  const mark = { from: S.from, auto: S.auto, seq: S.seq, acts: isRec(S.acts) ? Object.assign({}, S.acts) : S.acts };
  stamp();
  let text;
  try {
    text = storedText(S);
    localStorage.setItem(KEY, text);
  } catch (e) {
    if (curAct) curAct.saved = was;
    for (const k of Object.keys(mark)) {
      if (mark[k] === undefined) delete S[k];
      else S[k] = mark[k];
    }
    return e || new Error('refused');
  }
  wroteWhole();
  writeDue = false;
  storeFailed = false;
  stateUp.durSave(text, false);
  stateUp.postState();
  return null;
}

function wroteWhole() {
  base = baseOf(S);
  wholeAt = performance.now();
  liveKey = null;
}

// A big record's write keeps this window and the browser busy for a while (a list of
// 20,000: tens of milliseconds): the next write waits until WRITE_SPACE times as long has
// passed since it ended, and the saves made meanwhile share it, so that writing takes a
// small share of the time whatever the click rate. A small record's wait is next to none.
function writeLater() {
  const wait = writeMs < WRITE_SLOW_MS ? 0 : writeEnd + WRITE_SPACE * writeMs - performance.now();
  afterPaint(writeStored, wait > 0 ? wait : 0);
}

// A refused write (the list too big for the browser's storage, storage switched off, a
// text that cannot be made: anything that throws) is told once, after the action's own
// message, which would otherwise cover it; the state in memory stays, every later save
// tries again, and a write that goes through ends the refusal.
// The durable copy gets the same text, also when storage refused it (durSave).
// `whole`: the whole record whatever changed.
function writeStored(whole) {
  if (!writeDue) return;
  writeDue = false;
  const t0 = performance.now();
  const small = !whole && !!base && t0 - wholeAt < WHOLE_EVERY_MS && listsSame(base.lists, S);
  let text = null;
  try {
    text = small ? liveText(S, base.key) : storedText(S);
    localStorage.setItem(small ? LIVE_KEY : KEY, text);
    if (small) liveKey = saveKey(S);
    else wroteWhole();
    storeFailed = false;
  } catch (e) {
    if (!storeFailed) queueMicrotask(() => toastFail(STORE_FAIL, STORE_FAIL_MS));
    storeFailed = true;
  } finally {
    writeEnd = performance.now();
    writeMs = writeEnd - t0;
  }
  if (text !== null) stateUp.durSave(text, small);
}

// The window hides or closes: a reload or an older page after it reads the whole record.
// Written when this window's state is the one laid over it in storage, or still to write.
function storeLeave() {
  if (!writeDue && liveKey && sameKey(liveKey, saveKey(S))) writeDue = true;
  writeStored(true);
}

// A task of its own: after an input the browser as a rule draws the new frame first. Of the
// background kind, so that a scoreboard opened by the panel's button, which shares this
// window's thread, draws the new state before this write. `delay` spaces a write after a
// slow one (writeLater).
function afterPaint(fn, delay) {
  if (typeof scheduler === 'object' && scheduler && typeof scheduler.postTask === 'function') {
    scheduler.postTask(fn, delay ? { priority: 'background', delay: delay } : { priority: 'background' }).catch(() => {});
  } else {
    setTimeout(fn, delay || 0);
  }
}

export { STORE_FAIL_MS, S, setS, writeDue, setWriteDue, damaged, setDamaged, stateWith, loadState, save, saveStored,
  writeStored, writeLater, storeLeave, afterPaint, keepLists, heardWhole, heardLive, liveRec, storedKey, storedPair };
