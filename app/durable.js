// The durable copy of the stored text. The browser keeps local storage in memory and writes
// it to disk in its own time, seconds later: a killed browser or a power cut loses what was
// saved meanwhile. Every storage write therefore also goes to IndexedDB, in a transaction
// the browser reports done only once it is on disk: a whole record to DUR_REC (and the
// small one is removed in the same transaction), a small one to DUR_LIVE. The pair is read
// as local storage's is (pairRec), so a kill between two writes leaves one save or the
// other, never parts of both. At start-up the later of the two by the order of saves is
// taken, and the other is brought up to it. An older page reads DUR_REC alone, a whole record.

import { KEY } from './sport.js';
import { tabName } from './screen.js';
import { fillTime } from './record.js';
import { saveKey, keyAfter, tailKey } from './order.js';
import { stateFrom, pairRec, pairKey } from './stored.js';
import { S, storedPair, setWriteDue, heardWhole } from './state.js';
import { render, u } from './render.js';
import { rebuildCats, catDur } from './roster.js';
import { adopt } from './sync.js';

const DUR_STORE = 'state';
const DUR_REC = 'S';
const DUR_LIVE = 'L';
// The other windows are asked for a later state after the start-up read, or after this long.
const DUR_WAIT_MS = 3000;
const DUR_OFF = 'Дополнительная копия данных на диске выключена: браузер не дал странице базу IndexedDB. ' +
  'Всё сохраняется как обычно, но при внезапном выключении компьютера последние секунды работы могут пропасть.';

let durDb = null;
// The start-up read is over (with the copy or without it).
let durReady = false;
// IndexedDB is missing, refused the page, or its last write failed: told in the settings.
let durOff = false;
// The texts still to write, the latest save's: { whole, live }, either null when not to
// write (a whole one clears the small one); at most one write is in flight.
let durNext = null;
let durBusy = false;
// The last write that completed: the counter of its save and the instant (for the benchmark).
let durDone = null;

// Reads the copy once at start-up; `then` runs when that is over, whatever the outcome, or
// after DUR_WAIT_MS should the browser not answer (the read may still come in later).
function durStart(then) {
  let over = false, asked = false;
  const ask = () => {
    if (asked) return;
    asked = true;
    then();
  };
  const end = (whole, live) => {
    if (over) return;
    over = true;
    durReady = true;
    try { durSettle(whole, live); } finally { ask(); }
  };
  const off = () => {
    if (over) return;
    durDb = null;
    durSwitch(true);
    end(null, null);
  };
  setTimeout(() => {
    if (over) return;
    durSwitch(true);
    ask();
  }, DUR_WAIT_MS);
  let req;
  try {
    req = indexedDB.open(KEY, 1);
  } catch (e) { off(); return; }
  req.onupgradeneeded = () => {
    try { req.result.createObjectStore(DUR_STORE); } catch (e) { /* the open fails and says so */ }
  };
  req.onerror = e => { if (e && e.preventDefault) e.preventDefault(); off(); };
  req.onblocked = off;
  req.onsuccess = () => {
    const db = req.result;
    // Another version asking (a newer page): this one steps aside.
    db.onversionchange = () => { try { db.close(); } catch (e) { /* gone */ } durDb = null; };
    try {
      const tx = db.transaction(DUR_STORE, 'readonly');
      const get = tx.objectStore(DUR_STORE).get(DUR_REC);
      const live = tx.objectStore(DUR_STORE).get(DUR_LIVE);
      tx.oncomplete = () => {
        durDb = db;
        durSwitch(false);
        end(typeof get.result === 'string' ? get.result : null, typeof live.result === 'string' ? live.result : null);
      };
      tx.onerror = e => { if (e && e.preventDefault) e.preventDefault(); off(); };
      tx.onabort = off;
    } catch (e) { off(); }
  };
}

// The copy read at start against what this window holds now: a later copy is taken (the
// browser lost local storage's last writes), and an older or missing one is brought up.
function durSettle(whole, live) {
  if (!durDb) { durNext = null; return; }
  // Parsed only when later by its place (a day's whole record takes tens of milliseconds).
  const key = pairKey(whole, live);
  const p = key && keyAfter(key, saveKey(S)) ? pairRec(whole, live) : null;
  if (p && p.rec && keyAfter(saveKey(p.rec), saveKey(S))) {
    durNext = null;
    durTake(p, whole);
    return;
  }
  if (durNext === null) {
    const cur = storedPair();
    if (cur && cur.whole !== null && (cur.whole !== whole || cur.live !== live)) durNext = cur;
  } else if (durNext.whole === null) {
    // Small saves made before the read: the whole record they lay over is the one in storage.
    try { durNext.whole = localStorage.getItem(KEY); } catch (e) { /* then the small alone */ }
  }
  if (durNext !== null) durPut();
}

// The copy is later: local storage is brought up to it (a whole record: the copy's own, or
// the state its pair reads as), and the window takes it as loading would have taken it from
// local storage, and as another window's state, with its own actions since start applied
// again on it. Like an adoption it sends nothing: the request for a later state follows,
// and every other window read the same copy at its start.
function durTake(p, whole) {
  let text = whole;
  try {
    if (p.live) text = JSON.stringify(p.rec);
    localStorage.setItem(KEY, text);
  } catch (e) { /* the page goes on from memory */ }
  const rec = stateFrom(text);
  heardWhole(null, rec);
  fillTime(rec, catDur(rec.bout.cat, rec));
  setWriteDue(false);
  adopt(rec, true);
  rebuildCats();
  render();
}

// Called with every storage write's text, after it (so never before the click's redraw);
// `small`: the text is a small record, laid over the whole one written before it.
function durSave(text, small) {
  if (!durDb && durReady) return;
  durNext = small ? { whole: durNext ? durNext.whole : null, live: text } : { whole: text, live: null };
  if (durReady && !durBusy) durPut();
}

function durPut() {
  const next = durNext;
  durNext = null;
  if (!durDb || next === null) return;
  const key = next.live !== null ? tailKey(next.live.slice(-81, -1)) : tailKey(next.whole.slice(-80));
  let tx;
  try {
    tx = durDb.transaction(DUR_STORE, 'readwrite', { durability: 'strict' });
    const st = tx.objectStore(DUR_STORE);
    if (next.whole !== null) st.put(next.whole, DUR_REC);
    if (next.live !== null) st.put(next.live, DUR_LIVE);
    else st.delete(DUR_LIVE);
  } catch (e) {
    durSwitch(true);
    return;
  }
  durBusy = true;
  const after = () => {
    durBusy = false;
    if (durNext !== null) durPut();
  };
  tx.oncomplete = () => {
    durDone = { seq: key ? key[0] : null, t: performance.timeOrigin + performance.now() };
    durSwitch(false);
    after();
  };
  // Storage full or the disk refusing: the page goes on with local storage; the next save tries again.
  tx.onabort = () => {
    durSwitch(true);
    after();
  };
}

function durSwitch(off) {
  if (durOff === off) return;
  durOff = off;
  if (tabName() === 'nastroyki') render();
}

// The line the settings show while the copy is off.
function durLine() {
  return durOff ? '<p class="muted sm durline">' + u(DUR_OFF) + '</p>' : '';
}

export { durStart, durSave, durLine };
