// The one way every operator action runs (a click, a key, a changed list, remarks, a chosen
// file, the judges' dialog): doAct runs it as the running action (act.js), then saves once
// and draws once as the action's outcome says, and keeps it until another window's state
// shows it included: an adopted state that lacks it gets it applied again (sync.js).
// What an action needs for that stands on its entry in the action table (input.js's ACTS,
// handed in at start-up by wiring.js): `bout`, it works on the bout on the mat, and applies
// again only while the state has the same bout; `stands`, what a toggle toggles, which must
// stand as it did.
import { CHANGED, TYPED, REDRAW, curAct, setCurAct } from './act.js';
import { isRec, num } from './record.js';
import { WIN_ID } from './order.js';
import { S, save, setDamaged } from './state.js';
import { render } from './render.js';
import { clockCheck } from './clock.js';

const MINE_MAX = 50;

let actTable = null;
// This window's operator actions: their count, and those that no other window's state has
// shown to include yet (applied again when one comes without).
let actN = 0;
let mine = [];

function dispatchWith(table) {
  actTable = table;
}

// What must be the same for an action to apply again (doAct, actsAgain); settings and the
// participants list apply to any state.
function actKey(name) {
  const e = actTable && Object.prototype.hasOwnProperty.call(actTable, name) ? actTable[name] : null;
  if (!e || !e.bout) return '';
  return String(S.bid) + '|' + (e.stands ? e.stands(S.bout) : '');
}

// What it reads from the screen or asks is kept with it (asked), and an action that saved
// is kept until another window's state shows it included.
function doAct(name, fn) {
  // The operator acts: from here on the state is saved again, damaged or not.
  setDamaged(false);
  clockCheck();
  const a = { n: ++actN, name: name, fn: fn, key: actKey(name), tape: [], pos: 0, replay: false, saved: false };
  runAct(a, false);
  if (!a.saved) return;
  mine.push(a);
  if (mine.length > MINE_MAX) mine.shift();
}

// The save is the action's own, made while it runs: it stamps the action (state.js).
function runAct(a, replay) {
  a.replay = replay;
  a.pos = 0;
  a.saved = false;
  const outer = curAct;
  setCurAct(a);
  try { settleAct(a.fn()); } finally { setCurAct(outer); }
}

// What an action gave back (act.js): one save and one draw at most.
function settleAct(got) {
  const then = typeof got === 'function' ? got : null;
  if (!then && got !== CHANGED && got !== TYPED && got !== REDRAW) return;
  if (got !== REDRAW) save();
  if (got !== TYPED) render();
  if (then) then();
}

// This window's actions that the state `rec` does not include.
function ownLost(rec) {
  const have = isRec(rec.acts) ? num(rec.acts[WIN_ID]) : 0;
  return mine.filter(a => a.n > have);
}

// Applies the own actions an adopted state lacked (ownLost) again on S, each only while what
// it needs still stands; refusals stay refusals, and those that saved stay this window's own.
function actsAgain(lost) {
  mine = [];
  for (const a of lost) {
    if (a.key !== actKey(a.name)) continue;
    runAct(a, true);
    if (a.saved) mine.push(a);
  }
}

export { dispatchWith, doAct, ownLost, actsAgain };
