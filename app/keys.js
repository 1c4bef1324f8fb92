// The panel's keys: one table, from which both the key dispatch (input.js) and the legend are made.
// A key presses its button: the same action, refusals and messages as a click, and
// nothing happens when that button is not on the screen (the settings tab, no tie line).
// Keys are physical (event.code), so the Russian and the Latin layout act alike. White
// is under the left hand, blue mirrored under the right: the scores on the top row from
// the little finger in, Osaekomi under the index finger's marked key. A decision by one
// key needs Shift on the bottom row's outer keys, away from the scores; undo is Backspace.
import { RULES } from './sport.js';
import { u } from './render.js';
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
  ['[data-act="clockEdit"]', 'ввести время', 'KeyT'],
  ['[data-act="undo"]', 'отменить действие', 'Backspace']
];
const KEY_CAPS = { Slash: '/', Period: '.' };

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

export { KEYS, keysHtml };
