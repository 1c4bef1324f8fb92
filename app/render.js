// The redraw: the screen the fragment names (screen.js), drawn from S section by section,
// with the fields the operator is typing into kept; the damaged-state screen; markup
// escaping and the settings' cards.
import { curAct } from './act.js';
import { $, frameHash, isTablo, tabName, headHtml, mainOpen, toastFail } from './screen.js';
import { txt } from './record.js';
import { STORE_FAIL_MS, damaged, setDamaged, afterPaint } from './state.js';

const U_MARKS = /[&<>"]/;
const U_ENT = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
// Should no paint be reported, the note card shows after this long all the same.
const NOTE_LATE_MS = 1000;
const DAMAGED = 'Сохранённые в браузере данные повреждены — экран не удалось нарисовать. ' +
  'Они не будут перезаписаны, пока вы ничего не сделаете';

// The screen in place: its skeleton and, per section, the markup it was drawn with.
let drawn = null;
let tplEl = null;
// The first redraw of a cold start, which paints before the start-up's work that can wait.
let coldFirst = false;
let paintThen;
// The fragment the screen in place was drawn for: a tab's click draws its screen at once,
// and the hashchange event that follows has nothing left to draw.
let drawnHash = null;
// While adopted state has this window's own actions applied again on it (sync.js), the
// screen is drawn once, at the end.
let drawHeld = false;
// The button whose press runs now (input.js): the one redraw that takes the keyboard from it.
let pressed = null;
// The screens' drawers and what a kept check box switches, handed in at start-up (main.js):
// the screens draw with what this file offers, so it does not import them.
let screens = null;

function drawScreensWith(s) {
  screens = s;
}

function setDrawHeld(v) {
  drawHeld = v;
}

function setPressed(el) {
  pressed = el;
}

// The fields whose text an action has taken are drawn again from the state, not kept
// as typed (render keeps typed text).
function fieldsReset(sels) {
  if (curAct && curAct.replay) return;
  for (const sel of sels) {
    const el = $(sel);
    if (!el) continue;
    if (el.type === 'checkbox') el.checked = el.defaultChecked;
    else if (el.tagName === 'SELECT') el.selectedIndex = Math.max(0, [...el.options].findIndex(o => o.defaultSelected));
    else el.value = el.defaultValue;
  }
}

// A redraw draws the screen again from S (drawScreen). A field replaced by it gets the
// keyboard back with its caret, selection and scroll (else the next space typed would reach
// the clock), and text typed into any field and not yet saved stays, while what the field
// was drawn from has not changed. A button keeps no focus across a redraw, drawn again or
// not, as when every element was replaced: Enter on it would repeat the action unasked, and
// Space would not reach the clock. One the keyboard had reached keeps its place in the Tab
// order (the next Tab goes on from the same button as drawn now), and keeps the focus
// itself through a redraw that its own press did not make (another window's state, the
// clock's bell).
function render() {
  if (drawHeld || !screens) return;
  // The board has no fields to keep.
  const tb = isTablo(), back = tb ? () => {} : fieldsKept();
  // Before the drawing: a blur after it forced the style of all that was drawn at once.
  const was = document.activeElement;
  let tabAt = null, keep = false;
  if (was && !was.id && was !== document.body && was.closest && was.closest('#app')) {
    if (!tb && was.matches(':focus-visible')) {
      tabAt = selOf(was);
      keep = was !== pressed;
    }
    // One kept, where it is not drawn again, is not touched: a Space half pressed on it
    // (down, not yet up) still presses it.
    if (!keep) was.blur();
  }
  try {
    if (tb) screens.tablo();
    else screens.pult();
  } catch (e) {
    drawnHash = null;
    drawDamaged();
    return;
  }
  drawnHash = frameHash();
  back();
  if (tabAt && document.activeElement === document.body) tabFrom(tabAt, keep);
  // What was drawn may run otherwise than before: the tick is set for its next moment.
  if (screens.drawn) screens.drawn();
  if (coldFirst) coldFirst = false;
  else noteNow();
}

// A screen is a list of pieces: texts, the skeleton, and sections (sec, secList, secOf),
// each named once per screen. Only a section whose markup differs from the one it was
// drawn with is drawn again; a changed skeleton (another screen, the pair card's column,
// the note card's presence) draws the whole screen. Returns the names drawn, or true.
function sec(n, h) {
  return { n: n, h: h };
}

// Markup strings of one element each (the note's marks): kept as far as they agree,
// the rest removed and appended.
function secList(n, l) {
  return { n: n, l: l };
}

// A section with a skeleton and sections of its own.
function secOf(n, p) {
  return { n: n, p: p };
}

// The whole markup; `marks` puts each section between two comments that name it.
function markup(pieces, marks) {
  let h = '';
  for (const x of pieces) {
    if (typeof x === 'string') { h += x; continue; }
    const inner = x.p ? markup(x.p, marks) : x.l ? x.l.join('') : x.h;
    h += marks ? '<!--' + x.n + '-->' + inner + '<!--/' + x.n + '-->' : inner;
  }
  return h;
}

function shapeOf(pieces) {
  let k = '';
  for (const x of pieces) k += typeof x === 'string' ? x : '\u0000' + x.n + (x.l ? '[]' : x.p ? '{}' : '');
  return k;
}

function drawScreen(app, pieces) {
  const shape = shapeOf(pieces);
  const d = drawn;
  if (d && d.app === app && d.shape === shape && d.first && app.contains(d.first)) {
    const out = [];
    for (const x of pieces) if (typeof x !== 'string') drawSec(x, d.secs[x.n], out);
    return out;
  }
  app.innerHTML = markup(pieces, true);
  drawn = { app: app, shape: shape, secs: {}, first: null };
  secsIn(app.firstChild, null, pieces);
  return true;
}

function drawSec(x, r, out) {
  if (x.p) {
    const shape = shapeOf(x.p);
    if (r.shape !== shape) {
      fill(r, markup(x.p, true));
      r.shape = shape;
      secsIn(r.start.nextSibling, r.end, x.p);
      out.push(x.n);
    } else {
      for (const y of x.p) if (typeof y !== 'string') drawSec(y, drawn.secs[y.n], out);
    }
  } else if (x.l) {
    const old = r.l || [];
    let i = 0;
    while (i < old.length && i < x.l.length && old[i] === x.l[i]) i++;
    if (i === old.length && i === x.l.length && r.l) return;
    const keep = r.l ? i : 0;
    for (const el of r.els.splice(keep)) el.remove();
    r.els = r.els.concat(fill(r, x.l.slice(keep).join(''), true));
    r.l = x.l;
    out.push(x.n);
  } else if (r.h !== x.h) {
    fill(r, x.h);
    r.h = x.h;
    out.push(x.n);
  }
}

// Puts markup in before the section's closing comment, once what stood there is gone
// (`add` keeps it, and returns the elements put in).
function fill(r, html, add) {
  const end = r.end, par = end.parentNode;
  if (!add) while (r.start.nextSibling !== end) par.removeChild(r.start.nextSibling);
  if (!tplEl) tplEl = document.createElement('template');
  tplEl.innerHTML = html;
  const els = add ? [...tplEl.content.children] : null;
  par.insertBefore(tplEl.content, end);
  return els;
}

// Finds the sections of `pieces` between two nodes, reading only the skeleton.
function secsIn(first, stop, pieces) {
  const want = new Map();
  for (const x of pieces) if (typeof x !== 'string') want.set(x.n, x);
  const walk = (n, stop) => {
    for (; n && n !== stop; n = n.nextSibling) {
      if (n.nodeType === 8 && want.has(n.data)) {
        const x = want.get(n.data);
        let e = n.nextSibling;
        while (e && !(e.nodeType === 8 && e.data === '/' + x.n)) e = e.nextSibling;
        const r = { start: n, end: e, h: x.h, l: x.l, els: null, shape: null };
        drawn.secs[x.n] = r;
        if (!drawn.first) drawn.first = n;
        if (x.p) {
          r.shape = shapeOf(x.p);
          secsIn(n.nextSibling, e, x.p);
        } else if (x.l) {
          r.els = [];
          for (let c = n.nextSibling; c !== e; c = c.nextSibling) if (c.nodeType === 1) r.els.push(c);
        }
        n = e;
        if (!n) return;
      } else if (n.nodeType === 1 && n.firstChild) {
        walk(n.firstChild, null);
      }
    }
  };
  walk(first, stop);
}

// An element changed in place (the tick's clock and hold counters): its section is drawn
// again at the next redraw, whatever it was drawn with.
function patched(el) {
  if (!drawn || !el) return;
  for (const n in drawn.secs) {
    const r = drawn.secs[n];
    if (r.shape || !r.end || !(r.start.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) ||
      !(r.end.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING)) continue;
    r.h = null;
    r.l = null;
  }
}

// The element's text node takes the new text: new text would replace the node, and the
// browser would style and lay out the new node.
function put(el, text) {
  const t = el.firstChild;
  if (t && t.nodeType === 3 && !t.nextSibling) t.data = text;
  else el.textContent = text;
}

// A cold start paints its first frame without laying out the note card, the largest part
// of the panel (a long bout: hundreds of marks): the card is in the document from the first
// draw, and drawn on the screen right after the first contentful paint, at the next redraw,
// or after NOTE_LATE_MS of a window that paints nothing, whichever comes first. `then`, the
// start-up's work that the first screen does not need, runs then too (in a window that waits
// for no paint, once the start-up's script is over): before, it delayed the first paint.
function noteLater(then) {
  if (document.hidden || typeof PerformanceObserver !== 'function') return void queueMicrotask(then);
  paintThen = then;
  try {
    const po = new PerformanceObserver(list => {
      if (!list.getEntries().some(e => e.name === 'first-contentful-paint')) return;
      po.disconnect();
      noteNow();
    });
    po.observe({ type: 'paint', buffered: true });
    document.documentElement.classList.add('cold');
    coldFirst = true;
    afterPaint(noteNow, NOTE_LATE_MS);
  } catch (e) { noteNow(); }
}

function noteNow() {
  const root = document.documentElement, f = paintThen;
  if (root.classList.contains('cold')) root.classList.remove('cold');
  paintThen = null;
  coldFirst = false;
  f && f();
}

// A state the screens cannot be drawn from (crafted or damaged): the window says so
// instead of staying blank, keeps the header's tabs, and saves nothing until an action.
function drawDamaged() {
  const app = $('#app');
  drawn = null;
  if (app) {
    app.innerHTML = (isTablo() ? '' : headHtml(tabName())) + mainOpen('mwrap', tabName()) + '<div class="mcard"><p>' +
      u(DAMAGED) + '.</p></div></main>';
  }
  if (!damaged) toastFail(DAMAGED, STORE_FAIL_MS);
  setDamaged(true);
}

// The attributes that tell a button of a screen from the others.
const SEL_ATTRS = ['data-act', 'data-go', 'data-s', 'data-k', 'data-d', 'data-id'];

function selOf(el) {
  return el.tagName.toLowerCase() + SEL_ATTRS.filter(a => el.hasAttribute(a))
    .map(a => '[' + a + '="' + CSS.escape(el.getAttribute(a)) + '"]').join('');
}

// The browser goes on from the element that had the focus last: given, and taken at once
// unless it is to keep it.
function tabFrom(sel, keep) {
  const el = $('#app ' + sel);
  if (!el) return;
  el.focus({ preventScroll: true });
  if (!keep) el.blur();
}

function fieldsKept() {
  const app = $('#app');
  if (!app) return () => {};
  const typed = [];
  for (const el of app.querySelectorAll('input[id], textarea[id], select[id]')) {
    const f = fieldNow(el);
    if (f.v !== f.base) typed.push({ id: el.id, v: f.v, base: f.base });
  }
  const act = document.activeElement;
  let focus = null;
  if (act && act.id && act !== app && app.contains(act)) {
    focus = { id: act.id, top: act.scrollTop, left: act.scrollLeft, sel: null };
    try {
      if (typeof act.selectionStart === 'number') focus.sel = [act.selectionStart, act.selectionEnd, act.selectionDirection];
    } catch (e) { /* a field without a caret */ }
  }
  if (!typed.length && !focus) return () => {};
  return () => {
    for (const t of typed) {
      const el = document.getElementById(t.id);
      if (!el || !app.contains(el) || fieldNow(el).base !== t.base) continue;
      if (el.type === 'checkbox') {
        el.checked = t.v;
        if (el.matches('[data-chk="hon"]')) screens.kept(el);
      } else {
        el.value = t.v;
      }
    }
    const el = focus && document.getElementById(focus.id);
    if (!el || !app.contains(el)) return;
    if (document.activeElement !== el) el.focus({ preventScroll: true });
    if (focus.sel) {
      try { el.setSelectionRange(focus.sel[0], focus.sel[1], focus.sel[2]); } catch (e) { /* no caret here */ }
    }
    el.scrollTop = focus.top;
    el.scrollLeft = focus.left;
  };
}

// What a field holds now and what it was drawn with.
function fieldNow(el) {
  if (el.type === 'checkbox') return { v: el.checked, base: el.defaultChecked };
  if (el.tagName === 'SELECT') {
    const o = el.options;
    let d = o[0];
    for (let i = 0; i < o.length; i++) if (o[i].defaultSelected) { d = o[i]; break; }
    return { v: el.value, base: d ? d.value : '' };
  }
  return { v: el.value, base: el.defaultValue };
}

// Called for every cell of a 10,000-row list: most texts need no change at all.
function u(v) {
  const s = txt(v);
  return U_MARKS.test(s) ? s.replace(/[&<>"]/g, c => U_ENT[c]) : s;
}

function onHash() {
  if (frameHash() !== drawnHash) render();
}

// A settings card, a labelled field and a button in a card's row, as every card draws them.
// The label names its control by the control's id.
function setField(label, control, width, cls) {
  const id = /\bid="([^"]+)"/.exec(control);
  return '<div' + (cls ? ' class="' + cls + '"' : '') + (width ? ' style="max-width:' + width + '"' : '') + '><label class="mf"' +
    (id ? ' for="' + id[1] + '"' : '') + '>' + label + '</label>' + control + '</div>';
}

function setBtn(cls, act, text) {
  return '<div style="flex:0 0 auto"><button class="' + cls + '" data-act="' + act + '">' + text + '</button></div>';
}

function setCard(title, body) {
  return '<div class="mcard"><h2>' + title + '</h2>' + body + '</div>';
}

export { coldFirst, drawScreensWith, setDrawHeld, setPressed, fieldsReset, render, sec, secList, secOf, markup, drawScreen, patched, put,
  noteLater, u, onHash, setField, setBtn, setCard };
