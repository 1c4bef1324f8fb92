// The state record S: its defaults, loading it from storage, and the stored form
// under KEY (sport.js; the JSON text of S, written in the task after a save), with the small
// helpers that read its values safely, and the order of saves every window agrees on.
// KEY always holds a whole record, as older pages read it. A save that changes none of the
// day's lists (SPLIT_LISTS) writes only the rest of S under LIVE_KEY, naming the whole
// record it lays over (its base): a click with 20,000 participants then writes kilobytes,
// not megabytes. A reload takes the small record only over exactly its base and only when
// it is later; any other pair reads as the whole record alone, so two saves never mix.
// The whole record is written again when a list changes, when the window hides or closes
// (storeLeave), and by the first save WHOLE_EVERY_MS after the last one, so that an older
// page, which reads KEY alone, finds the bout of at most that long ago even after a crash.
import { KEY } from './sport.js';
import { curAct, keptOver } from './act.js';
import { toastFail } from './screen.js';

const STORE_FAIL = 'Не удалось сохранить данные в браузере — при закрытии окна они пропадут';
const STORE_FAIL_MS = 10000;
const WRITE_SPACE = 4;
// A write shorter than this is a small record's (or a busy moment's) and waits for nothing.
const WRITE_SLOW_MS = 8;
// Any local page shares the file:// origin, so stored text and channel messages can be
// crafted: these keys would reach an object's prototype where a record is copied field
// by field, and are dropped from every record that is loaded or adopted.
const UNSAFE_KEYS = ['__proto__', 'constructor', 'prototype'];
const KEPT_LISTS = ['ath', 'cats', 'prot', 'queue'];
const LIVE_KEY = KEY + '-live';
const SPLIT_LISTS = KEPT_LISTS;
const WHOLE_EVERY_MS = 30000;
// Saves whose lists this window remembers, the latest last: a whole record another window
// wrote is a base for this window's small records when its lists are this window's own.
const KNOWN_MAX = 32;
// This window among the others: breaks ties between saves made from one counter.
const WIN_ID = 'w' + Math.random().toString(36).slice(2, 10);
const ACTS_KEEP = 16;
// The text of a record whose last members are the saving window, whether a tick made the
// save, and a whole-number "seq": only the record's own counter can stand right before its
// closing brace (a nested one would be followed by two). TAIL_SEQ reads an older page's text.
const TAIL_KEY = /"from":"([0-9a-z]*)","auto":(true|false),"seq":(\d+)\}$/;
const TAIL_SEQ = /"seq":(\d+)\}$/;

let S = stateDefaults();
let undoJson = new Map();
// The text of each of the day's lists as last written: { v: the list, n: its length, j }.
let listJson = new Map();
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

function freshCounts() {
  return { p4: 0, p2: 0, p1: 0, ip: 0, wa: 0, yu: 0, act: 0, pen: 0, hold: 0, pain: 0 };
}

function blank() {
  return {
    cat: '', a: null, b: null, sc: { a: freshCounts(), b: freshCounts() },
    hold: null, holdFrom: 0, gs: false, gsInf: false, gsBase: 0,
    time: { dur: 0, left: 0, run: false, at: 0 },
    win: null, winWhy: '', note: '', log: [], undo: [], no: 1
  };
}

function stateDefaults() {
  return { dur: 120, ath: [], cats: [], bout: blank(), no: 1, seq: 0 };
}

// Shallow merge over the defaults; unknown top-level fields are kept so that
// they are written back with the next save. A stored value that is not a record
// ("5", "null", a list, a text) is corrupt and ignored whole. The fields keep the stored
// order (the missing ones follow), so a window that loads a state holds it as the window
// that saved it, field for field.
function loadState() {
  const st = storedPair();
  const p = pairRec(st ? st.whole : null, st ? st.live : null);
  base = p.w ? baseOf(p.w) : null;
  liveKey = p.live ? saveKey(p.rec) : null;
  S = stateOf(p.rec);
  keepLists(S);
}

// A stored text as the state it holds (the defaults for none, or for one that is not JSON).
function stateFrom(text) {
  return stateOf(parseRec(text));
}

// A JSON text's record, or null for none, for one that is not JSON or not a record.
function parseRec(text) {
  try {
    const rec = text ? (unsafeIn(text) ? dropUnsafe(JSON.parse(text)) : JSON.parse(text)) : null;
    return isRec(rec) ? rec : null;
  } catch (e) { return null; }
}

// What a reload reads from a whole text and a small one: `w` the whole record, `rec` the
// state (the whole with the small laid over it, or the whole alone), `live` whether laid.
function pairRec(wholeText, liveText) {
  const w = parseRec(wholeText);
  const rec = w && liveText ? overlay(w, parseRec(liveText)) : null;
  return { w: w, rec: rec || w, live: !!rec };
}

// The state of a small record laid over the whole record `w`: only over the one it names,
// and only when it comes later. Its fields keep the order of the state it was written from.
function overlay(w, l) {
  if (!l || !Array.isArray(l.base) || !Array.isArray(l.keys) || !Array.isArray(l.lists) || !isRec(l.S)) return null;
  if (!sameKey(l.base, saveKey(w)) || !keyAfter(saveKey(l.S), saveKey(w))) return null;
  const own = Object.prototype.hasOwnProperty;
  const rec = {};
  for (const k of l.keys) {
    if (typeof k !== 'string' || UNSAFE_KEYS.includes(k) || own.call(rec, k)) return null;
    const from = l.lists.includes(k) ? w : l.S;
    if (own.call(from, k)) rec[k] = from[k];
  }
  return rec;
}

function sameKey(x, y) {
  return Array.isArray(x) && Array.isArray(y) && x.length === y.length && x.every((v, i) => v === y[i]);
}

// A record (or none) as a state: the defaults fill what it lacks.
function stateOf(rec) {
  const d = stateDefaults();
  const s = rec || d;
  if (rec) for (const k of Object.keys(d)) if (!Object.prototype.hasOwnProperty.call(s, k)) s[k] = d[k];
  s.bout = wholeBout(s.bout);
  if (!durOk(s.dur)) s.dur = stateDefaults().dur;
  return s;
}

// The bout time setting in seconds: a positive number; anything else has no clock to give.
function durOk(v) {
  return typeof v === 'number' && isFinite(v) && v > 0;
}

// A bout that has never had a duration gets the bout time setting.
function fillTime(s) {
  const t = s.bout.time;
  if (!t.dur && !s.bout.gsInf) t.dur = t.left = s.dur * 1000;
}

function isRec(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// Whether a JSON text can hold one of UNSAFE_KEYS: written plainly, or with its letters
// as \u escapes, the only other way a key's letters can be written in JSON. A day's record
// as the page writes it has neither, and walking its 20,000 participants took a good part
// of the start.
function unsafeIn(text) {
  return text.includes('\\u') || UNSAFE_KEYS.some(k => text.includes(k));
}

// Removes UNSAFE_KEYS from the record and every record and list inside it.
function dropUnsafe(v) {
  const todo = v !== null && typeof v === 'object' ? [v] : [];
  while (todo.length) {
    const o = todo.pop();
    const keys = Array.isArray(o) ? null : Object.keys(o);
    if (keys) for (const k of UNSAFE_KEYS) if (Object.prototype.hasOwnProperty.call(o, k)) delete o[k];
    for (const x of keys ? keys.map(k => o[k]) : o) if (x !== null && typeof x === 'object') todo.push(x);
  }
  return v;
}

// The page writes only whole bouts, but one from an older page, a damaged store or a file
// may lack parts. Only what is missing is filled from blank(): a field that is absent, or
// a list or record given as something else; every counter of sc.a and sc.b and every field
// of the time record likewise. A time field or a decision of the wrong kind has a sound
// default and gets it (a text for the duration showed 0:00, a decision "c" refused every
// score). Other present values stay as they are.
function wholeBout(b) {
  if (!isRec(b)) return blank();
  const d = blank();
  for (const k of Object.keys(d)) {
    const want = d[k];
    if (b[k] === undefined) b[k] = want;
    else if (Array.isArray(want) ? !Array.isArray(b[k]) : isRec(want) && !isRec(b[k])) b[k] = want;
  }
  for (const s of ['a', 'b']) {
    if (!isRec(b.sc[s])) b.sc[s] = d.sc[s];
    else fillMissing(b.sc[s], d.sc[s]);
  }
  fillMissing(b.time, d.time);
  const t = b.time;
  for (const k of ['dur', 'left', 'at']) if (typeof t[k] !== 'number' || !isFinite(t[k])) t[k] = d.time[k];
  if (typeof t.run !== 'boolean') t.run = false;
  // A side, a draw (sport.js DRAW) or nobody yet.
  if (b.win !== null && b.win !== 'a' && b.win !== 'b' && b.win !== 'draw') b.win = null;
  return b;
}

function fillMissing(rec, defaults) {
  for (const k of Object.keys(defaults)) if (rec[k] === undefined) rec[k] = defaults[k];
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

// Per window, the count of its last action that this state includes; a few windows only,
// the latest last (a window reloaded gets a new id).
function actsWith(acts, n) {
  const o = isRec(acts) ? acts : {};
  delete o[WIN_ID];
  o[WIN_ID] = n;
  const ids = Object.keys(o);
  for (let i = 0; i < ids.length - ACTS_KEEP; i++) delete o[ids[i]];
  return o;
}

// The save's place in the order and the action it includes.
function stamp() {
  const seq = num(S.seq) + 1;
  if (curAct) {
    curAct.saved = true;
    S.acts = actsWith(S.acts, curAct.n);
  }
  // Kept the record's last members, where storage events look for them (TAIL_KEY):
  // a field added later (the hold settings, say) would otherwise follow them.
  delete S.from;
  delete S.auto;
  delete S.seq;
  S.from = WIN_ID;
  S.auto = !curAct && !keptOver;
  S.seq = seq;
  keepLists(S);
}

// Each list of the day as a record holds it: the same list, of the same length, is the same
// list (every action gives a list it changes a new one).
function listsOf(rec) {
  const m = new Map();
  for (const k of SPLIT_LISTS) m.set(k, { v: rec[k], n: Array.isArray(rec[k]) ? rec[k].length : -1 });
  return m;
}

function listsSame(lists, rec) {
  for (const k of SPLIT_LISTS) {
    const x = lists.get(k);
    if (!x || x.v !== rec[k] || x.n !== (Array.isArray(rec[k]) ? rec[k].length : -1)) return false;
  }
  return true;
}

// A record's place in the order with its lists.
function baseOf(rec) {
  return { key: saveKey(rec), lists: listsOf(rec) };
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

// The place in the order of the state a whole text and a small one read as (pairRec),
// without parsing the whole one when it ends with its place, as the page writes it.
function pairKey(wholeText, liveText) {
  let wk = wholeText === null ? null : tailKey(wholeText.slice(-80));
  if (!wk && wholeText !== null) {
    const w = parseRec(wholeText);
    wk = w ? saveKey(w) : null;
  }
  if (!wk || liveText === null) return wk;
  const l = parseRec(liveText);
  return l && sameKey(l.base, wk) && isRec(l.S) && keyAfter(saveKey(l.S), wk) ? saveKey(l.S) : wk;
}

// A save that counts only once it is in storage (a restored file): written at once, and
// posted to the other windows only then. When storage refuses it, the error is returned
// and nothing is posted; the caller puts its state back (the stored text is still the old).
function saveStored() {
  const was = curAct ? curAct.saved : false;
  stamp();
  const text = storedText();
  try {
    localStorage.setItem(KEY, text);
  } catch (e) {
    if (curAct) curAct.saved = was;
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

// A refused write (the list too big for the browser's storage, storage switched off) is
// told once, after the action's own message, which would otherwise cover it; every later
// save tries again, and a write that goes through ends the refusal.
// The durable copy gets the same text, also when storage refused it (durSave).
// `whole`: the whole record whatever changed.
function writeStored(whole) {
  if (!writeDue) return;
  writeDue = false;
  const t0 = performance.now();
  const small = !whole && !!base && t0 - wholeAt < WHOLE_EVERY_MS && listsSame(base.lists, S);
  const text = small ? liveText() : storedText();
  try {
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
  stateUp.durSave(text, small);
}

// The window hides or closes: a reload or an older page after it reads the whole record.
// Written when this window's state is the one laid over it in storage, or still to write.
function storeLeave() {
  if (!writeDue && liveKey && sameKey(liveKey, saveKey(S))) writeDue = true;
  writeStored(true);
}

// The small record: S without the day's lists, with the place of its base and the order
// of S's fields; S comes last, so the text ends as a whole record's does, with one more '}'.
function liveText() {
  const rec = {};
  const lists = [];
  for (const k of Object.keys(S)) {
    if (SPLIT_LISTS.includes(k)) lists.push(k);
    else rec[k] = S[k];
  }
  return '{"base":' + JSON.stringify(base.key) + ',"keys":' + JSON.stringify(Object.keys(S)) + ',"lists":' +
    JSON.stringify(lists) + ',"S":' + storedText(rec) + '}';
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

// Exactly JSON.stringify(S). The undo snapshots are JSON texts inside it, and escaping
// sixty of them again on every save was most of the cost of a save in a long bout; a
// snapshot never changes once taken, so its escaped form is kept while it is in the list.
// The day's lists (KEPT_LISTS) are most of the text and most saves leave them alone: every
// action changes one by giving it a new list, never element by element, so a list's text
// is kept while the same list, of the same length, stands in S.
// `rec`: another record than S (the small record's fields), whose lists are left alone.
function storedText(rec) {
  const R = rec || S;
  const slots = [];
  const b = R.bout;
  const list = b && Array.isArray(b.undo) ? b.undo : null;
  if (list && list.length && list.every(x => typeof x === 'string')) {
    const known = new Map();
    const parts = list.map(x => {
      let j = known.get(x) || undoJson.get(x);
      if (j === undefined) j = JSON.stringify(x);
      known.set(x, j);
      return j;
    });
    undoJson = known;
    slots.push({ o: b, k: 'undo', j: '[' + parts.join(',') + ']' });
  }
  if (!rec) {
    const kept = new Map();
    for (const k of KEPT_LISTS) {
      const v = S[k];
      if (!Array.isArray(v) || !v.length) continue;
      const was = listJson.get(k);
      const j = was && was.v === v && was.n === v.length ? was.j : JSON.stringify(v);
      kept.set(k, { v: v, n: v.length, j: j });
      slots.push({ o: S, k: k, j: j });
    }
    listJson = kept;
  }
  if (!slots.length) return JSON.stringify(R);
  const mark = '\u0000kept' + Math.random() + '.';
  for (let i = 0; i < slots.length; i++) {
    slots[i].was = slots[i].o[slots[i].k];
    slots[i].o[slots[i].k] = mark + i;
  }
  let text;
  try { text = JSON.stringify(R); } finally { for (const x of slots) x.o[x.k] = x.was; }
  const at = [];
  for (let i = 0; i < slots.length; i++) {
    const slot = JSON.stringify(mark + i);
    const p = text.indexOf(slot);
    if (p < 0 || text.indexOf(slot, p + 1) >= 0) return JSON.stringify(R);
    at.push({ p: p, end: p + slot.length, j: slots[i].j });
  }
  at.sort((x, y) => x.p - y.p);
  let out = '', from = 0;
  for (const x of at) {
    out += text.slice(from, x.p) + x.j;
    from = x.end;
  }
  return out + text.slice(from);
}

// A value of the state as text, never throwing: a text as it is, a number in its text
// form, anything else (null, a record, a list) empty.
function txt(v) {
  return typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '';
}

// A counter of the state as a number: a number or a text of digits, anything else 0.
function num(v) {
  const n = typeof v === 'number' ? v : typeof v === 'string' ? Number(v) : 0;
  return isFinite(n) ? n : 0;
}

// The order of saves, the same in every window: the counter first; from one counter an
// operator's save before a tick's (any window's tick finds the end of the time or of a
// hold again, an operator's click is made once); then the saving window's id.
function saveKey(rec) {
  return [num(rec.seq), rec.auto === true ? 0 : 1, txt(rec.from)];
}

function keyAfter(x, y) {
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return x[i] > y[i];
  return false;
}

function tailKey(text) {
  const t = TAIL_KEY.exec(text);
  return t ? [Number(t[3]), t[2] === 'true' ? 0 : 1, t[1]] : null;
}

export { STORE_FAIL_MS, LIVE_KEY, TAIL_SEQ, S, writeDue, setS, setWriteDue, damaged, setDamaged, stateWith, WIN_ID,
  actsWith, saveKey, keyAfter, tailKey, pairRec, pairKey, liveRec, storedKey, storedPair, heardWhole, heardLive, keepLists,
  storeLeave, wroteWhole, blank, stateDefaults, loadState, isRec, dropUnsafe, wholeBout, save, writeStored, afterPaint,
  txt, num, freshCounts, stateFrom, durOk, fillTime, saveStored, writeLater };
