// Sync between windows: the state message each save posts on the channel, and adoption
// of a later state from the channel or a storage event, with this window's own actions
// that it lacks applied again on it (dispatch.js).
import { KEY } from './sport.js';
import { setKeptOver } from './act.js';
import { isTablo } from './screen.js';
import { isRec, dropUnsafe, wholeBout, txt, num } from './record.js';
import { WIN_ID, seqOf, saveKey, keyAfter, sameKey, tailKey, TAIL_SEQ } from './order.js';
import { LIVE_KEY } from './stored.js';
import { S, writeDue, setS, setWriteDue, save, writeStored, writeLater, liveRec, storedKey, heardWhole, heardLive,
  keepLists, storeLeave } from './state.js';
import { render, setDrawHeld } from './render.js';
import { clockCheck } from './clock.js';
import { applyHold } from './hold.js';
import { ownLost, actsAgain } from './dispatch.js';

// The fields a bout's message carries; every other field a window takes from its own state.
const BOUT_SENT = ['bout', 'acts', 'from', 'auto', 'seq'];
// Those every save gives the state (acts only an operator's), so its field list names them.
const BOUT_MUST = ['bout', 'from', 'auto', 'seq'];

let syncChan = null;
// Who hears whom. A window says on the channel that it is there and whether it shows the
// scoreboard (no state) when it starts and when asked. Firefox keeps a channel and a
// storage per spelling of the page's address, and a board opened another way or in another
// browser never hears the panel: a board that has heard no panel for LINK_LOST, though it
// asked, says so. A board asks once it has heard no panel for LINK_MS, and every panel
// answers at once: the browser may hold back the timers of a panel in the background, not
// its messages. The board looks on the clock's tick (linkTick), so a panel spends no
// wake-up on the link at all.
const LINK_MS = 1500;
const LINK_LOST = 5000;
let pultAt = 0;
// The first of the board's asks since a panel was last heard (0: none): a board whose
// timers the browser held back asks again before it says it hears none.
let askFrom = 0;
let askAt = 0;
let linkWait = null;
// The state this window last posted: its place in the order and what stood beside its bout.
let lastPost = null;
// The own place in the order from which the whole state was last asked for.
let needFrom = null;
// The remarks still waiting for their save, and the board's line that no panel is heard:
// note.js and tablo.js act through this file, so they are handed in at start-up (wiring.js).
let syncUp = null;

function syncWith(h) {
  syncUp = h;
}

// The state message. Most saves change the bout alone (a score, the clock): the message
// then carries the bout with the place in the order of the state it was made on (prev),
// and a window that holds exactly that state takes every other field from its own; the
// whole list of a tournament is not copied on every click. Any other change (the list, a
// setting, a new bout's id), the first save, and the first after an adoption post the
// whole state. A top-level field is changed by giving it a new value, as every action does.
function postState() {
  if (!syncChan) return;
  const top = topOf(S);
  const m = lastPost && sameTop(lastPost.top, top) ? { seq: S.seq, prev: lastPost.key, keys: Object.keys(S),
    bout: S.bout, acts: S.acts, from: S.from, auto: S.auto } : { seq: S.seq, S: S };
  lastPost = { key: saveKey(S), top: top };
  post(m);
}

function post(m) {
  try { syncChan.postMessage(m); } catch (e) { /* closed channel */ }
}

// What stands beside the bout: each field's value, and a list's length too.
function topOf(rec) {
  const out = [];
  for (const k of Object.keys(rec)) {
    if (BOUT_SENT.includes(k)) continue;
    const v = rec[k];
    out.push(k, v, Array.isArray(v) ? v.length : -1);
  }
  return out;
}

function sameTop(x, y) {
  if (x.length !== y.length) return false;
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
  return true;
}

// A bout's message is placed as a whole state would be; it applies only on the state it was
// made on, and a window holding another asks for the whole state instead.
function boutOffer(m) {
  syncUp.noteFlush();
  clockCheck();
  if (!keyAfter(saveKey(m), saveKey(S))) return;
  const rec = sameKey(m.prev, saveKey(S)) ? onOwn(m) : null;
  if (rec) {
    syncOffer(rec, true);
    return;
  }
  const own = saveKey(S);
  if (needFrom && sameKey(needFrom, own)) return;
  needFrom = own;
  post({ need: own });
}

// The whole state as the sender holds it, its fields in the sender's order.
// A field list without the bout once gave a state without one, and every window a blank bout.
function onOwn(m) {
  if (!Array.isArray(m.keys) || !isRec(m.bout) || !BOUT_MUST.every(k => m.keys.includes(k))) return null;
  if (typeof m.from !== 'string' || typeof m.auto !== 'boolean' || typeof m.seq !== 'number') return null;
  const own = Object.keys(S).filter(k => !BOUT_SENT.includes(k));
  const rec = {};
  let n = 0;
  for (const k of m.keys) {
    if (typeof k !== 'string' || k in rec) return null;
    if (BOUT_SENT.includes(k)) {
      rec[k] = dropUnsafe(m[k]);
    } else {
      if (!Object.prototype.hasOwnProperty.call(S, k)) return null;
      rec[k] = S[k];
      n++;
    }
  }
  return n === own.length ? rec : null;
}


// Adoption: a state from another window replaces this one only when it comes later in
// that order, so a late copy never takes a window back and all windows end on the same
// state. This window's own actions that the new state does not include (two saves made
// from one counter, or saves the storage event skipped) are applied to it again through
// the same action path, when they still apply; refusals stay refusals. A tick's save
// that lacks them (the other window's time-out, say) does not win:
// an action applied after it could be refused (a decided bout takes no score), while the
// tick's event is found again by every window's tick on this state, saved past it.
function syncOffer(rec, checked) {
  if (!isRec(rec)) return;
  // Remarks still waiting for their save go first, as an action of their own.
  syncUp.noteFlush();
  clockCheck();
  if (!keyAfter(saveKey(rec), saveKey(S))) return;
  if (rec.auto === true && ownLost(rec).length) {
    S.seq = seqOf(rec);
    setKeptOver(true);
    lastPost = null;
    try { save(); } finally { setKeptOver(false); }
    return;
  }
  // This window's last save may still wait for its storage write; the window that made
  // the later state writes that one, and the older write would only land over it.
  setWriteDue(false);
  adopt(rec, checked);
}

// Drawn once, when the own actions are in again: the fields are then drawn from what this
// window had typed, not from the other window's state.
function adopt(rec, checked) {
  const lost = ownLost(checked ? rec : dropUnsafe(rec));
  setS(rec);
  keepLists(S);
  lastPost = null;
  needFrom = null;
  S.bout = wholeBout(S.bout);
  applyHold();
  setDrawHeld(true);
  try { actsAgain(lost); } finally { setDrawHeld(false); }
  render();
}

function bindSync() {
  if (typeof BroadcastChannel === 'function') {
    try {
      syncChan = new BroadcastChannel(KEY);
      syncChan.onmessage = e => {
        const m = e.data;
        if (!isRec(m)) return;
        if (typeof m.hello === 'string') { linkHeard(m); return; }
        if (m.S) syncOffer(m.S);
        else if (m.bout) boutOffer(m);
        else if (Array.isArray(m.need) && keyAfter(saveKey(S), m.need)) post({ seq: S.seq, S: S });
      };
      pultAt = Date.now();
      hello(isTablo());
      window.addEventListener('hashchange', () => syncUp.linkShow(linkLost()));
    } catch (e) { syncChan = null; }
  }
  const leave = () => { syncUp.noteFlush(); storeLeave(); };
  window.addEventListener('pagehide', leave);
  document.addEventListener('visibilitychange', () => { if (document.hidden) leave(); });
  window.addEventListener('storage', e => {
    if (e.newValue == null) return;
    if (e.key === LIVE_KEY) liveHeard(e.newValue);
    else if (e.key === KEY) wholeHeard(e.newValue);
  });
}

// The storage copy of a save as a rule follows its channel message, adopted already:
// the save's place in the order, at the end of the text, tells so without parsing a
// megabyte of JSON only to drop it.
function wholeHeard(text) {
  const end = text.slice(-80);
  const tail = tailKey(end);
  if (tail && !keyAfter(tail, saveKey(S))) {
    heardWhole(tail, null);
    // An older save, or one the order does not take (crafted): a reload would read it.
    if (!sameKey(tail, saveKey(S))) storeMend();
    return;
  }
  const old = tail ? null : TAIL_SEQ.exec(end);
  if (old && Number(old[1]) < num(S.seq)) {
    heardWhole(null, null);
    return;
  }
  let rec = null;
  try { rec = JSON.parse(text); } catch (err) { /* read as none */ }
  const key = isRec(rec) ? saveKey(rec) : null;
  heardWhole(key, key ? rec : null);
  if (key) syncOffer(rec);
  // Not taken (no record, not later, its counter crafted): a reload would read it.
  if (!key || !sameKey(key, saveKey(S))) storeMend();
}

// A small record ends as a whole one does, and one '}' more.
function liveHeard(text) {
  const tail = tailKey(text.slice(-81, -1));
  if (tail) heardLive(tail);
  if (tail && !keyAfter(tail, saveKey(S))) {
    if (!sameKey(tail, saveKey(S))) storeMend();
    return;
  }
  // Parsed with the unsafe keys dropped; the lists are this window's own or parsed so too.
  const rec = liveRec(text);
  if (!rec) return;
  syncOffer(rec, true);
  if (!sameKey(saveKey(rec), saveKey(S))) storeMend();
}

function hello(ask) {
  post({ hello: isTablo() ? 'tablo' : 'pult', ask: ask });
}

function linkHeard(m) {
  if (m.hello === 'pult') {
    pultAt = Date.now();
    askFrom = 0;
    syncUp.linkShow(false);
  } else if (m.hello === 'tablo' && linkWait) {
    const done = linkWait.done;
    linkWait = null;
    done(true);
  }
  if (m.ask === true) hello(false);
}

function linkLost() {
  return !!syncChan && isTablo() && askFrom > 0 && Date.now() - pultAt >= LINK_LOST;
}

// Run at least once a second in every window. A board judges before it asks, so an ask of
// an earlier round has gone unanswered; it asks at most once in LINK_MS.
function linkTick() {
  if (!syncChan || !isTablo()) return;
  syncUp.linkShow(linkLost());
  const now = Date.now();
  if (now - pultAt < LINK_MS || now - askAt < LINK_MS) return;
  if (!askFrom) askFrom = now;
  askAt = now;
  hello(true);
}

// The panel waits to hear a scoreboard: `done(true)` once one speaks, `done(false)` when
// none has for LINK_LOST. Without a channel nothing can be heard: `done(null)` at once.
function linkAwait(done) {
  if (!syncChan) { done(null); return; }
  const w = linkWait = { done: done };
  hello(true);
  setTimeout(() => {
    if (linkWait !== w) return;
    linkWait = null;
    done(false);
  }, LINK_LOST);
}

// What storage gave this window at start may lag behind a save another window has just
// made (the browser hands storage between windows in its own time, and a save made before
// this window listened is never sent to it): a window with a later state answers with it.
// A window opened on the latest state gets no answer. Asked once the durable copy is read.
function askOthers() {
  if (syncChan) post({ need: saveKey(S) });
}


// Another window wrote a state older than this one's: two saves from one counter write in
// either order, and the one the order puts first may land last; or a page wrote one the
// order does not take (crafted). When storage still holds it, the window that made the
// later state writes it again, so a reload reads what the windows show. Only that window:
// a window that adopted the state leaves it to its maker, whose write as a rule is only
// waiting for its frame (a burst of clicks would otherwise have the scoreboard write the
// whole record again after nearly every one).
function storeMend() {
  if (txt(S.from) !== WIN_ID) return;
  const held = storedKey();
  if (held && (sameKey(held, saveKey(S)) || keyAfter(held, saveKey(S)))) return;
  const queued = writeDue;
  setWriteDue(true);
  if (document.hidden) writeStored();
  else if (!queued) writeLater();
}

export { syncWith, postState, boutOffer, onOwn, syncOffer, bindSync, linkAwait, linkTick,
  adopt, askOthers };
