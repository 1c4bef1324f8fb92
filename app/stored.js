// The stored form of the state. KEY (sport.js) always holds a whole record, the JSON text
// of the state, as older pages read it. A save that changes none of the day's lists
// (DAY_LISTS) writes only the rest under LIVE_KEY, naming the whole record it lays over (its
// base): a click with 20,000 participants then writes kilobytes, not megabytes. A reload
// takes the small record only over exactly its base and only when it is later; any other
// pair reads as the whole record alone, so two saves never mix. When the two are written
// is the state's (state.js); here are the texts and how a pair of them reads.
// Pure but for the texts kept from one save to the next, which give the same text faster.
import { KEY } from './sport.js';
import { UNSAFE_KEYS, isRec, unsafeIn, dropUnsafe, stateOf } from './record.js';
import { saveKey, keyAfter, sameKey, tailKey } from './order.js';

const LIVE_KEY = KEY + '-live';
// The day's lists: most of the text, and most saves leave them alone.
const DAY_LISTS = ['ath', 'cats', 'prot', 'queue'];

// The escaped text of each undo snapshot of the last text made, and the text of each of
// the day's lists as last written: { v: the list, n: its length, j }.
let undoJson = new Map();
let listJson = new Map();

// A JSON text's record, or null for none, for one that is not JSON or not a record.
function parseRec(text) {
  try {
    const rec = text ? (unsafeIn(text) ? dropUnsafe(JSON.parse(text)) : JSON.parse(text)) : null;
    return isRec(rec) ? rec : null;
  } catch (e) { return null; }
}

// A stored text as the state it holds (the defaults for none, or for one that is not JSON).
function stateFrom(text) {
  return stateOf(parseRec(text));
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

// Each list of the day as a record holds it: the same list, of the same length, is the same
// list (every action gives a list it changes a new one).
function listsOf(rec) {
  const m = new Map();
  for (const k of DAY_LISTS) m.set(k, { v: rec[k], n: Array.isArray(rec[k]) ? rec[k].length : -1 });
  return m;
}

function listsSame(lists, rec) {
  for (const k of DAY_LISTS) {
    const x = lists.get(k);
    if (!x || x.v !== rec[k] || x.n !== (Array.isArray(rec[k]) ? rec[k].length : -1)) return false;
  }
  return true;
}

// A record's place in the order with its lists.
function baseOf(rec) {
  return { key: saveKey(rec), lists: listsOf(rec) };
}

// The whole record's text: exactly JSON.stringify(R), of a whole state.
function storedText(R) {
  return keptText(R, true);
}

// The small record: R without the day's lists, with the place of its base and the order
// of R's fields; R comes last, so the text ends as a whole record's does, with one more '}'.
function liveText(R, baseKey) {
  const rec = {};
  const lists = [];
  for (const k of Object.keys(R)) {
    if (DAY_LISTS.includes(k)) lists.push(k);
    else rec[k] = R[k];
  }
  return '{"base":' + JSON.stringify(baseKey) + ',"keys":' + JSON.stringify(Object.keys(R)) + ',"lists":' +
    JSON.stringify(lists) + ',"S":' + keptText(rec, false) + '}';
}

// Exactly JSON.stringify(R). The undo snapshots are JSON texts inside it, and escaping
// sixty of them again on every save was most of the cost of a save in a long bout; a
// snapshot never changes once taken, so its escaped form is kept while it is in the list.
// The day's lists (DAY_LISTS) are most of the text and most saves leave them alone: every
// action changes one by giving it a new list, never element by element, so a list's text
// is kept while the same list, of the same length, stands in R. `lists`: R is a whole
// state, whose lists' texts are kept (the small record's fields have none).
function keptText(R, lists) {
  const slots = [];
  const b = R.bout;
  const list = b && Array.isArray(b.undo) ? b.undo : null;
  if (list && list.length && list.every(x => typeof x === 'string')) {
    const seen = new Map();
    const parts = list.map(x => {
      let j = seen.get(x) || undoJson.get(x);
      if (j === undefined) j = JSON.stringify(x);
      seen.set(x, j);
      return j;
    });
    undoJson = seen;
    slots.push({ o: b, k: 'undo', j: '[' + parts.join(',') + ']' });
  }
  if (lists) {
    const kept = new Map();
    for (const k of DAY_LISTS) {
      const v = R[k];
      if (!Array.isArray(v) || !v.length) continue;
      const was = listJson.get(k);
      const j = was && was.v === v && was.n === v.length ? was.j : JSON.stringify(v);
      kept.set(k, { v: v, n: v.length, j: j });
      slots.push({ o: R, k: k, j: j });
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

export { LIVE_KEY, DAY_LISTS, parseRec, stateFrom, pairRec, overlay, pairKey, listsSame, baseOf, storedText, liveText };
