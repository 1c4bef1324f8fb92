// The order of saves, the same in every window: a save's place in it (its key), how two
// places compare, this window's id that breaks ties, and the place read from the end of a
// stored text without parsing it. Pure but for the id, drawn once per window.
import { isRec, txt, num } from './record.js';

// This window among the others: breaks ties between saves made from one counter.
const WIN_ID = 'w' + Math.random().toString(36).slice(2, 10);
const ACTS_KEEP = 16;
// The text of a record whose last members are the saving window, whether a tick made the
// save, and a whole-number "seq": only the record's own counter can stand right before its
// closing brace (a nested one would be followed by two). TAIL_SEQ reads an older page's text.
const TAIL_KEY = /"from":"([0-9a-z]*)","auto":(true|false),"seq":(\d+)\}$/;
const TAIL_SEQ = /"seq":(\d+)\}$/;

// The counter first; from one counter an operator's save before a tick's (any window's
// tick finds the end of the time or of a hold again, an operator's click is made once);
// then the saving window's id.
function saveKey(rec) {
  return [num(rec.seq), rec.auto === true ? 0 : 1, txt(rec.from)];
}

function keyAfter(x, y) {
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return x[i] > y[i];
  return false;
}

function sameKey(x, y) {
  return Array.isArray(x) && Array.isArray(y) && x.length === y.length && x.every((v, i) => v === y[i]);
}

// The key a text written as the page writes a record ends with (TAIL_KEY), or null.
function tailKey(text) {
  const t = TAIL_KEY.exec(text);
  return t ? [Number(t[3]), t[2] === 'true' ? 0 : 1, t[1]] : null;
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

export { WIN_ID, TAIL_SEQ, saveKey, keyAfter, sameKey, tailKey, actsWith };
