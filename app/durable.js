// The durable copy of the stored text. The browser keeps local storage in memory and writes
// it to disk in its own time, seconds later: a killed browser or a power cut loses what was
// saved meanwhile. Every storage write therefore also goes to one IndexedDB record, in a
// transaction the browser reports done only once it is on disk. At start-up the later of
// the two by the order of saves is taken, and the other is brought up to it.

import { KEY } from './sport.js';
import { tabName } from './screen.js';
import { S, isRec, stateFrom, fillTime, setWriteDue } from './state.js';
import { render, u } from './render.js';
import { rebuildCats } from './roster.js';
import { tailKey, keyAfter, saveKey, adopt } from './sync.js';

const DUR_STORE = 'state';
const DUR_REC = 'S';
// The other windows are asked for a later state after the start-up read, or after this long.
const DUR_WAIT_MS = 3000;
const DUR_OFF = 'Дополнительная копия данных на диске выключена: браузер не дал странице базу IndexedDB. ' +
  'Всё сохраняется как обычно, но при внезапном выключении компьютера последние секунды работы могут пропасть.';

let durDb = null;
// The start-up read is over (with the copy or without it).
let durReady = false;
// IndexedDB is missing, refused the page, or its last write failed: told in the settings.
let durOff = false;
// The text still to write, the latest save's; at most one write is in flight.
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
  const end = text => {
    if (over) return;
    over = true;
    durReady = true;
    try { durSettle(text); } finally { ask(); }
  };
  const off = () => {
    if (over) return;
    durDb = null;
    durSwitch(true);
    end(null);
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
      const get = db.transaction(DUR_STORE, 'readonly').objectStore(DUR_STORE).get(DUR_REC);
      get.onsuccess = () => {
        durDb = db;
        durSwitch(false);
        end(typeof get.result === 'string' ? get.result : null);
      };
      get.onerror = e => { if (e && e.preventDefault) e.preventDefault(); off(); };
    } catch (e) { off(); }
  };
}

// The copy read at start against what this window holds now: a later copy is taken (the
// browser lost local storage's last writes), and an older or missing one is brought up.
function durSettle(text) {
  if (!durDb) { durNext = null; return; }
  const key = text === null ? null : tailKey(text.slice(-80)) || textKey(text);
  if (key && keyAfter(key, saveKey(S))) {
    durNext = null;
    durTake(text);
    return;
  }
  if (durNext === null) {
    let cur = null;
    try { cur = localStorage.getItem(KEY); } catch (e) { /* storage refused */ }
    if (cur !== null && cur !== text) durNext = cur;
  }
  if (durNext !== null) durPut();
}

// The place in the order of a text that does not end with it (written by an older page).
function textKey(text) {
  try {
    const rec = JSON.parse(text);
    return isRec(rec) ? saveKey(rec) : null;
  } catch (e) { return null; }
}

// The copy is later: local storage is brought up to it, and the window takes it as loading
// would have taken it from local storage, and as another window's state, with its own
// actions since start applied again on it. Like an adoption it sends nothing: the request
// for a later state follows, and every other window read the same copy at its start.
function durTake(text) {
  try { localStorage.setItem(KEY, text); } catch (e) { /* the page goes on from memory */ }
  const rec = stateFrom(text);
  fillTime(rec);
  setWriteDue(false);
  adopt(rec, true);
  rebuildCats();
  render();
}

// Called with every storage write's text, after it (so never before the click's redraw).
function durSave(text) {
  if (!durDb && durReady) return;
  durNext = text;
  if (durReady && !durBusy) durPut();
}

function durPut() {
  const text = durNext;
  durNext = null;
  if (!durDb || text === null) return;
  const key = tailKey(text.slice(-80));
  let tx;
  try {
    tx = durDb.transaction(DUR_STORE, 'readwrite', { durability: 'strict' });
    tx.objectStore(DUR_STORE).put(text, DUR_REC);
  } catch (e) {
    durSwitch(true);
    return;
  }
  durBusy = true;
  const next = () => {
    durBusy = false;
    if (durNext !== null) durPut();
  };
  tx.oncomplete = () => {
    durDone = { seq: key ? key[0] : null, t: performance.timeOrigin + performance.now() };
    durSwitch(false);
    next();
  };
  // Storage full or the disk refusing: the page goes on with local storage; the next save tries again.
  tx.onabort = () => {
    durSwitch(true);
    next();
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
