// The state record as a value: its defaults, a fresh bout, a record of any origin made
// whole, and the readers that take a value of it safely whatever it holds. Pure: nothing
// here reads the page's state or the browser.

// Any local page shares the file:// origin, so stored text and channel messages can be
// crafted: these keys would reach an object's prototype where a record is copied field
// by field, and are dropped from every record that is loaded or adopted.
const UNSAFE_KEYS = ['__proto__', 'constructor', 'prototype'];

// A side's counters. p4, p2, p1, act and pain are read by nothing now; they stay because
// every stored bout carries them and the stored form is the one older pages read.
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

// A record (or none) as a state: the defaults fill what it lacks, in place; unknown
// top-level fields are kept so that they are written back with the next save.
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

// A bout that has never had a duration gets its own bout time, `sec` (its category's,
// which roster.js knows), or the bout time setting.
function fillTime(s, sec) {
  const t = s.bout.time;
  if (!t.dur && !s.bout.gsInf) t.dur = t.left = (sec > 0 ? sec : s.dur) * 1000;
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

export { UNSAFE_KEYS, freshCounts, blank, stateDefaults, stateOf, durOk, fillTime, isRec, unsafeIn, dropUnsafe,
  wholeBout, txt, num };
