// The redraw: the screen the fragment names, drawn from S, with the fields the operator
// is typing into kept; the damaged-state screen; markup escaping and the toast.
// At the top, over the header's tabs, which no message asks for: at the bottom it covered
// the tie line's and the foot row's buttons that the time-out messages point to. Clicks go
// through it to whatever it covers.
const TOAST_LOOK = 'position:fixed;top:8px;left:50%;transform:translateX(-50%);' +
  'background:#16233a;color:#fff;padding:11px 18px;border-radius:8px;' +
  'font-size:15px;font-family:var(--body);z-index:99;max-width:92vw;text-align:center;pointer-events:none';
const U_MARKS = /[&<>"]/;
const U_ENT = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
const DAMAGED = 'Сохранённые в браузере данные повреждены — экран не удалось нарисовать. ' +
  'Они не будут перезаписаны, пока вы ничего не сделаете';

let toastTimer = 0;
// A screen that could not be drawn from the state: until the operator acts, nothing is
// saved over the stored text (a tick's time-out would otherwise write the damage back).
let damaged = false;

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

// A redraw replaces every element of the screen. The field that had the keyboard gets it
// back with its caret, selection and scroll (else the next space typed would reach the
// clock), and text typed into any field and not yet saved stays, while what the field
// was drawn from has not changed.
function render() {
  if (drawHeld) return;
  const back = fieldsKept();
  try {
    if (isTablo()) renderTablo();
    else renderPult();
  } catch (e) {
    drawDamaged();
    return;
  }
  back();
}

// A state the screens cannot be drawn from (crafted or damaged): the window says so
// instead of staying blank, keeps the header's tabs, and saves nothing until an action.
function drawDamaged() {
  const app = $('#app');
  if (app) {
    app.innerHTML = (isTablo() ? '' : headHtml(tabName())) + '<div class="mwrap"><div class="mcard"><p>' +
      u(DAMAGED) + '.</p></div></div>';
  }
  if (!damaged) toast(DAMAGED, STORE_FAIL_MS);
  damaged = true;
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
        if (el.matches('[data-chk="hon"]')) holdSwitch(el);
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
    const o = [...el.options];
    const d = o.find(x => x.defaultSelected) || o[0];
    return { v: el.value, base: d ? d.value : '' };
  }
  return { v: el.value, base: el.defaultValue };
}

function $(sel) {
  return document.querySelector(sel);
}

// Called for every cell of a 10,000-row list: most texts need no change at all.
function u(v) {
  const s = txt(v);
  return U_MARKS.test(s) ? s.replace(/[&<>"]/g, c => U_ENT[c]) : s;
}

function toast(msg, ms) {
  let el = document.getElementById('toast');
  if (!el) {
    el = document.createElement('div');
    el.id = 'toast';
    el.style.cssText = TOAST_LOOK;
    document.body.appendChild(el);
  }
  el.textContent = msg;
  el.style.display = 'block';
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { el.style.display = 'none'; }, ms || 3800);
}

function frameHash() {
  return location.hash.replace(/^#/, '');
}

function isTablo() {
  return frameHash() === 'tablo';
}

function tabName() {
  return frameHash() || 'pult';
}
