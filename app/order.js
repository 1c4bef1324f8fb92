// The order of saves, the same in every window: a save's place in it (its key), how two
// places compare, this window's id that breaks ties, and the place read from the end of a
// stored text without parsing it. Pure but for the id, drawn once per window.
import { isRec, txt } from './record.js';

// This window among the others: breaks ties between saves made from one counter.
const WIN_ID = 'w' + Math.random().toString(36).slice(2, 10);
const ACTS_KEEP = 16;
// The text of a record whose last members are the saving window, whether a tick made the
// save, and a whole-number "seq": only the record's own counter can stand right before its
// closing brace (a nested one would be followed by two). TAIL_SEQ reads an older page's text.
const TAIL_KEY = /"from":"([0-9a-z]*)","auto":(true|false),"seq":(\d+)\}$/;
const TAIL_SEQ = /"seq":(\d+)\}$/;
// How far one save's counter can stand after another's: no window makes four billion
// saves, nor hears of a state that many saves after its own. Any local page can post on
// the channel and write the storage; a counter further on is crafted, and taking it would
// leave the order no room to rise below the largest safe whole number (a posted 2^53, where
// adding one changes nothing, froze it: every later save had the key of the one before).
const SEQ_LEAP = 2 ** 32;

// A save's counter: a safe whole number, not negative; none counts as 0. Anything else (a
// text, a fraction, a negative number, 2^53 and past) is -1: before every save, so that
// nothing crafted so is ever taken for a later state.
function seqOf(rec) {
  const v = rec.seq;
  if (v === undefined) return 0;
  return Number.isSafeInteger(v) && v >= 0 ? v : -1;
}

// A counter a state can be loaded with, the order then rising from it: seqOf's, no further
// than SEQ_LEAP from none.
function seqFits(rec) {
  const n = seqOf(rec);
  return n >= 0 && n <= SEQ_LEAP;
}

// The counter first; from one counter an operator's save before a tick's (any window's
// tick finds the end of the time or of a hold again, an operator's click is made once);
// then the saving window's id.
function saveKey(rec) {
  return [seqOf(rec), rec.auto === true ? 0 : 1, txt(rec.from)];
}

// Whether save x comes after save y; a counter more than SEQ_LEAP past y's is crafted and
// comes after nothing.
function keyAfter(x, y) {
  if (x[0] - y[0] > SEQ_LEAP) return false;
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return x[i] > y[i];
  return false;
}

function sameKey(x, y) {
  return Array.isArray(x) && Array.isArray(y) && x.length === y.length && x.every((v, i) => v === y[i]);
}

// The key a text written as the page writes a record ends with (TAIL_KEY), or null.
function tailKey(text) {
  const t = TAIL_KEY.exec(text);
  return t ? [seqOf({ seq: Number(t[3]) }), t[2] === 'true' ? 0 : 1, t[1]] : null;
}

// Per window, the count of its last action that a state includes, with this window's
// count set to `n`; a few windows only, the latest last (a window reloaded gets a new id).
function actsWith(acts, n) {
  const o = isRec(acts) ? acts : {};
  delete o[WIN_ID];
  o[WIN_ID] = n;
  const ids = Object.keys(o);
  for (let i = 0; i < ids.length - ACTS_KEEP; i++) delete o[ids[i]];
  return o;
}

export { WIN_ID, TAIL_SEQ, SEQ_LEAP, seqOf, seqFits, saveKey, keyAfter, sameKey, tailKey, actsWith };
