// The operator action running now (dispatch.js runs every one), what an action gives back
// to say what became of it, and the answers it takes from the screen or the operator,
// recorded so that the action applies again the same way on another window's state. Below
// the state record: a save stamps the action it is part of.
// The action running now, and a save that stands for this window's own actions though none
// runs (sync.js keeps them over another window's tick).
let curAct = null;
let keptOver = false;

// What an action gives back. CHANGED: it changed S, which is saved once and then drawn
// once. TYPED: it changed S to what the screen already shows (remarks typed): saved, not
// drawn, as a redraw under the caret is what typing must not get. REDRAW: drawn, nothing
// saved (only what this window shows changed, or the action saved in a way of its own, as
// a restored file is saved). A function: as CHANGED, and the function runs
// after the save and the draw. Anything else (a refusal, a message alone, a question
// cancelled): nothing is saved or drawn.
const CHANGED = 'changed';
const TYPED = 'typed';
const REDRAW = 'redraw';

function setKeptOver(v) {
  keptOver = v;
}

function setCurAct(a) {
  curAct = a;
}

// An answer the running action takes from the screen or the operator: recorded the first
// time, read back when the action is applied again (nothing recorded reads as no answer).
function asked(fn) {
  const a = curAct;
  if (!a) return fn();
  if (!a.replay) {
    const v = fn();
    a.tape.push(v);
    return v;
  }
  return a.pos < a.tape.length ? a.tape[a.pos++] : null;
}

function confirmed(q) {
  return !!asked(() => {
    try { return window.confirm(q); } catch (e) { return false; }
  });
}

export { CHANGED, TYPED, REDRAW, curAct, setCurAct, keptOver, setKeptOver, asked, confirmed };
