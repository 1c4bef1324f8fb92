// The panel's keys: one table, from which both the key dispatch and the legend are made.
// A key presses its button: the same action, refusals and messages as a click, and
// nothing happens when that button is not on the screen (the settings tab, no tie line).
// Keys are physical (event.code), so the Russian and the Latin layout act alike. White
// is under the left hand, blue mirrored under the right: the scores on the top row from
// the little finger in, Osaekomi under the index finger's marked key. A decision by one
// key needs Shift on the bottom row's outer keys, away from the scores; undo is Backspace.
const KEYS = [
  // the button, its name in the legend, white's key, blue's key (none: no side),
  // Shift with the same key takes back
  ['[data-act="sc"][data-k="ip"]', 'Ippon', 'KeyQ', 'KeyP', true],
  ['[data-act="sc"][data-k="wa"]', 'Waza-ari', 'KeyW', 'KeyO', true],
  ['[data-act="sc"][data-k="yu"]', 'Yuko', 'KeyE', 'KeyI', true],
  ['[data-act="sc"][data-k="pen"]', 'Shido', 'KeyR', 'KeyU', true],
  ['[data-act="hold"]', RULES.hold.t, 'KeyF', 'KeyJ'],
  ['[data-act="clean"]', RULES.clean, 'Shift+KeyZ', 'Shift+Slash'],
  ['[data-act="submit"]', RULES.submit, 'Shift+KeyX', 'Shift+Period'],
  ['[data-act="gs"]', 'Golden Score', 'KeyG'],
  ['[data-act="undo"]', 'отменить действие', 'Backspace']
];
const KEY_CAPS = { Slash: '/', Period: '.' };
// Fields, lists and dialogs keep their keys.
const KEY_OWN = 'input,textarea,select,dialog';

// The key with its modifiers, as the table writes it, → the button's selector. A key that
// acts only with Shift does nothing without it, and is kept from the browser all the same:
// Firefox opens its quick find on "/", which would then take every key that follows.
const KEY_SEL = (() => {
  const m = new Map();
  for (const [sel, , a, b, back] of KEYS) {
    for (const [key, s] of b ? [[a, 'a'], [b, 'b']] : [[a, '']]) {
      const at = sel + (s ? '[data-s="' + s + '"]' : '');
      m.set(key, back ? at + '[data-d="1"]' : at);
      if (back) m.set('Shift+' + key, at + '[data-d="-1"]');
    }
  }
  for (const key of [...m.keys()]) if (!m.has(key.replace('Shift+', ''))) m.set(key.replace('Shift+', ''), '');
  return m;
})();

function keyName(e) {
  return (e.ctrlKey ? 'Ctrl+' : '') + (e.altKey ? 'Alt+' : '') + (e.metaKey ? 'Meta+' : '') +
    (e.shiftKey ? 'Shift+' : '') + e.code;
}

function keyDown(e) {
  if (isTablo()) return;
  const t = e.target;
  if (t && t.closest && (t.closest(KEY_OWN) || t.isContentEditable)) {
    // Escape leaves a text field or list, so that Space and the letter keys act again;
    // an open list or dialog closes on it by itself.
    const f = e.code === 'Escape' && !t.closest('dialog') && t.closest('input,textarea,select');
    if (f) f.blur();
    return;
  }
  // A held key repeats: one press, one action. The repeats are still kept from the
  // browser (Space would scroll the page).
  if (e.code === 'Space') {
    e.preventDefault();
    if (!e.repeat) doAct('go', () => toggleClock());
    return;
  }
  const sel = KEY_SEL.get(keyName(e));
  if (sel === undefined) return;
  e.preventDefault();
  if (e.repeat || !sel) return;
  const el = $('#app ' + sel);
  if (el) actOn(el);
}

function keyCap(key) {
  return key.split('+').map(p => KEY_CAPS[p] || p.replace(/^Key/, '')).join('+');
}

// The legend: the sided keys as a table under their buttons' names, the rest in lines.
function keysHtml() {
  const sided = KEYS.filter(r => r[3]);
  const tr = (head, cells) => '<tr><th>' + head + '</th><td>' + cells.join('</td><td>') + '</td></tr>';
  return '<div class="keyleg muted"><table>' + tr('Клавиши', sided.map(r => u(r[1]))) +
    tr('Белый', sided.map(r => keyCap(r[2]))) + tr('Синий', sided.map(r => keyCap(r[3]))) + '</table><div>' +
    '<span>Shift + клавиша оценки — снять её (−)</span>' +
    KEYS.filter(r => !r[3]).map(r => '<span>' + keyCap(r[2]) + ' — ' + u(r[1]) + '</span>').join('') +
    '</div></div>';
}
