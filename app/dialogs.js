// The page's own dialogs over the panel: who won by the judges' decision, and the clock's
// time typed in. Each is a modal <dialog> outside the drawn screen, so a redraw (the tick's,
// another window's state) leaves it open; the focus stays inside while it is. Their buttons
// carry their actions (data-act) as the screen's do, and the page's click listener runs them
// (input.js); a key in a dialog presses its button.
import { DRAW } from './sport.js';
import { isTablo } from './screen.js';
import { S } from './state.js';
import { u } from './render.js';
import { athOf, catDraw } from './roster.js';
import { gsOut, clockTyped, clockTxt } from './clock.js';

// The judges' keys as their buttons show them, in either layout: the letter typed, or the
// key that types it in the other layout (Б is the Latin layout's ",", B the Russian one's
// "и"; С and C, Н and Y share a key). Not the prompt's к, k, s and digits: the Russian к is
// white's Shido key, and a dialog that opens at the limit must not take a score's key.
const JUDGE_KEYS = [['a', /^[бБbB,]$/, ['KeyB', 'Comma']], ['b', /^[сСcC]$/, ['KeyC']], [DRAW, /^[нНyY]$/, ['KeyY']]];
const FOCUSABLE = 'button, input';

// The bout a dialog was opened for, and whether the judges' one was opened because the
// decision is due; the bout last drawn, and whether it waited for the judges then.
let dlgBid = null;
let judgesDue = false;
let judgesSeen = '';

function dlgOf(id) {
  let el = document.getElementById(id);
  if (el) return el;
  el = document.createElement('dialog');
  el.id = id;
  el.className = 'dlg';
  el.setAttribute('aria-labelledby', id + 'Q');
  el.addEventListener('keydown', dlgKey);
  el.addEventListener('click', dlgClick);
  el.addEventListener('close', () => {
    const f = document.activeElement;
    if (f && el.contains(f)) f.blur();
  });
  document.body.appendChild(el);
  return el;
}

function dlgShow(id, html, first) {
  if (isTablo()) return null;
  for (const other of document.querySelectorAll('dialog.dlg[open]')) if (other.id !== id) other.close();
  const el = dlgOf(id);
  el.innerHTML = html;
  dlgBid = S.bid;
  if (!el.open) {
    try { el.showModal(); } catch (e) { el.setAttribute('open', ''); }
  }
  const f = el.querySelector(first);
  if (f) f.focus();
  return el;
}

// The keys go back to the panel: nothing inside a closed dialog keeps the focus.
function dlgShut(el) {
  if (!el || !el.open) return;
  el.close();
  const f = document.activeElement;
  if (f && el.contains(f)) f.blur();
}

// White, blue and, where the age group has draws, a draw: big buttons with their keys.
function judgesHtml() {
  const b = S.bout;
  const name = s => { const a = athOf(b[s]); return a ? a.name : ''; };
  const opt = (s, word, who, keys) => '<button class="jbtn ' + s + '" data-act="judges" data-s="' + s + '"><b>' + word +
    '</b><span>' + u(who) + '</span><kbd>' + keys + '</kbd></button>';
  const draw = catDraw(b.cat);
  return '<h2 id="judgesQ">Кто победил? Решение судей</h2><div class="jbtns' + (draw ? ' three' : '') + '">' +
    opt('a', 'Белый', name('a'), 'Б / B') + opt('b', 'Синий', name('b'), 'С / C') +
    (draw ? opt(DRAW, 'Ничья', 'Hikiwake', 'Н / Y') : '') +
    '</div><div class="dlgfoot"><button class="btn" data-close>Отмена <kbd>Esc</kbd></button></div>';
}

// `due`: opened because the decision is due (a limited Golden Score stands at its limit).
// The focus starts on «Отмена»: Space, the clock's key, pressed as the dialog opens at the
// limit only sends it away.
function judgesOpen(due) {
  judgesDue = !!due;
  dlgShow('judges', judgesHtml(), '[data-close]');
}

// The field takes the time the clock shows, in regular time the time left, in Golden Score
// the time counted up; it opens holding the clock's time, selected.
function clockOpen() {
  const gs = S.bout.gsInf;
  const el = dlgShow('clockSet', '<h2 id="clockSetQ"><label for="clockIn">' + (gs ? 'Время Golden Score' : 'Время на часах') +
    '</label></h2><input id="clockIn" type="text" inputmode="numeric" autocomplete="off" value="' +
    u(clockTxt().replace('+', '')) + '"><p class="muted sm">Например 0:45, 45 или 1:30. Enter — поставить, Esc — отмена.</p>' +
    '<p class="dlgerr" id="clockErr" role="alert"></p><div class="dlgfoot"><button class="btn pri" data-act="clockSet">' +
    'Поставить</button><button class="btn" data-close>Отмена <kbd>Esc</kbd></button></div>', '#clockIn');
  if (el) el.querySelector('#clockIn').select();
}

// A button pressed in a dialog closes it, then its action runs (the click goes on to the
// page's listener); a time the bout cannot take is said in the dialog, which stays.
function dlgClick(e) {
  const el = e.currentTarget;
  const btn = e.target.closest('button');
  if (!btn) return;
  if (btn.hasAttribute('data-close')) {
    dlgShut(el);
    return;
  }
  if (btn.getAttribute('data-act') === 'clockSet') {
    const got = clockTyped(el.querySelector('#clockIn').value);
    if (got.err) {
      e.stopPropagation();
      el.querySelector('#clockErr').textContent = got.err;
      el.querySelector('#clockIn').select();
      return;
    }
  }
  dlgShut(el);
}

// Tab and Shift+Tab go round inside; a judges' key presses its button, Enter in the field
// sets the time. Escape is the dialog's own: it closes it.
function dlgKey(e) {
  const el = e.currentTarget;
  if (e.key === 'Tab') {
    const all = [...el.querySelectorAll(FOCUSABLE)];
    const i = all.indexOf(document.activeElement);
    if (all.length && (e.shiftKey ? i <= 0 : i === all.length - 1)) {
      e.preventDefault();
      all[e.shiftKey ? all.length - 1 : 0].focus();
    }
    return;
  }
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  let btn = null;
  if (el.id === 'judges') {
    const hit = JUDGE_KEYS.find(([, rx, codes]) => rx.test(e.key) || codes.includes(e.code));
    btn = hit ? el.querySelector('[data-act="judges"][data-s="' + hit[0] + '"]') : null;
  } else if (e.key === 'Enter' && e.target.id === 'clockIn') {
    btn = el.querySelector('[data-act="clockSet"]');
  }
  if (!btn) return;
  e.preventDefault();
  btn.click();
}

// A limited Golden Score stands at its limit undecided: the judges are to decide.
function judgesWait() {
  const b = S.bout;
  return !b.win && !b.time.run && gsOut();
}

// At every redraw of an operator screen: a dialog opened for another bout goes; the judges'
// one opened because the decision was due goes once it no longer is (decided in another
// window, time given back). It comes whenever a bout comes to wait for the judges (the
// limit reached, in this window or another, undo or a correction back to it, the window
// opened on it), and when the operator would start the clock there (input.js).
function dlgWatch() {
  if (isTablo()) return;
  for (const el of document.querySelectorAll('dialog.dlg[open]')) if (dlgBid !== S.bid) dlgShut(el);
  const due = judgesWait();
  const seen = String(S.bid) + '|' + due;
  const came = due && judgesSeen !== seen;
  judgesSeen = seen;
  const el = document.getElementById('judges');
  const open = !!(el && el.open);
  if (open && judgesDue && !due) dlgShut(el);
  else if (came && !open) judgesOpen(true);
}

export { judgesOpen, judgesWait, clockOpen, dlgWatch };
