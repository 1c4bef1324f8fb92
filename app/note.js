// Referee note: every score of the bout as a mark on the bout's time scale, shown
// under the control panel and printed on one A4 landscape page.
import { SPORT, DRAW, DRAW_WHY, MATN, MATR } from './sport.js';
import { TYPED } from './act.js';
import { toastFail } from './screen.js';
import { txt } from './record.js';
import { S } from './state.js';
import { sec, secList, secOf, markup, u } from './render.js';
import { athOf, numText, tbCat } from './roster.js';
import { sumText } from './rules.js';
import { mmss, gsUp, fullTime, elapsed } from './clock.js';
import { doAct } from './dispatch.js';
const PRINT_WIN = 'veltor-print-' + SPORT;
const NOTE_GAP = 9;        // percentage points two marks of one row keep apart
const NOTE_ROWS = 12;      // rows of marks the style sheets give a place
const NOTE_SAVE_MS = 500;
const PRINT_DELAY = 400;
const NOTE_LEGEND = 'Б — белый, С — синий. I — ippon, W — waza-ari, Y — yuko; оценка за удержание — в кружке; '
  + 'оценки стоят на шкале времени схватки, под оценкой — время; SH1, SH2, SH3 — shido. '
  + 'Сумма: ippon–waza-ari–yuko (I–W–Y).';

// Rows r4 and up (containers rows5 and up) continue the 30 px pitch, so a crowded
// stretch of the bout makes the row taller instead of drawing marks over each other.
function noteRowsCss(n) {
  let css = '';
  for (let r = 1; r < n; r++) css += '.tl.rows' + (r + 1) + '{height:' + (40 + 30 * r) + 'px}.tm.r' + r + '{top:' + (2 + 30 * r) + 'px}';
  return css;
}

const PRINTCSS = '@page{size:A4 landscape;margin:0}'
  + '*{box-sizing:border-box;-webkit-print-color-adjust:exact;print-color-adjust:exact}'
  + 'body{margin:14mm;font:13px "Golos Text",Arial,sans-serif;color:#000}'
  + 'h1{font-size:18px;text-align:center;margin:0 0 4px}'
  + '.h{text-align:center;margin:0 0 8px}'
  + 'table{width:100%;border-collapse:collapse;margin:10px 0;break-inside:avoid}'
  + 'th,td{border:1px solid #333;padding:6px;text-align:left;vertical-align:middle}'
  + 'th{background:#eee;font-size:12px}'
  + '.col{width:30px;text-align:center;font-weight:bold;font-size:18px}'
  + 'tr.a .col{background:#fff;color:#111}tr.b .col{background:#dbe6fd;color:#1d4ed8}'
  + '.hod,.hodh{padding:4px 14px}'
  + '.hod{font-size:16px;min-width:360px;background-image:linear-gradient(to right,#ccc 1px,transparent 1px);'
  + 'background-origin:content-box;background-clip:content-box;background-repeat:repeat}'
  + '.tl{position:relative;height:40px}'
  + noteRowsCss(NOTE_ROWS)
  + '.tm{position:absolute;left:0;top:2px;transform:translateX(-50%);line-height:1.1;white-space:nowrap;text-align:center}'
  + '.tm b{display:block;font-size:17px}.tm small{display:block;font-size:10px;color:#555}'
  + '.tl.ruler{height:16px;margin-top:4px;border-top:1px solid #999}'
  + '.ruler span{position:absolute;top:2px;transform:translateX(-50%);font-size:10px;font-weight:normal;color:#555;white-space:nowrap}'
  + '.sum{font-size:18px;font-weight:bold;text-align:center}'
  + '.cir{display:inline-flex;align-items:center;justify-content:center;min-width:1.45em;min-height:1.45em;'
  + 'padding:0 .15em;border:1.5px solid #000;border-radius:999px;line-height:1;vertical-align:middle}'
  + '.spen{font-weight:bold}.muted{color:#666}.leg{font-size:11px;color:#444}'
  + '.sig{margin-top:26px;display:grid;grid-template-columns:1fr 1fr;row-gap:18px;column-gap:40px}';

let noteTimer = 0;

function markText(ev) {
  const L = { ip: 'I', wa: 'W', yu: 'Y' };
  switch (ev && ev.kind) {
    case 'ip': case 'wa': case 'yu': return L[ev.kind];
    case 'pen': return '<span class="spen">SH' + u(ev.n == null ? 1 : ev.n) + '</span>';
    case 'hold': return '<span class="cir">' + (L[ev.p] || '') + '</span>';
  }
  return '';
}

function marks(side) {
  return (S.bout.log || []).map((ev, i) => ({ ev, i }))
    .filter(x => x.ev && x.ev.e === 'score' && x.ev.side === side)
    .sort((x, y) => ((Number(x.ev.at) || 0) - (Number(y.ev.at) || 0)) || x.i - y.i)
    .map(x => x.ev);
}

// Grows in whole 30 s steps so the scale always reaches a second past the latest moment.
function noteLimit() {
  const b = S.bout;
  let latest = Math.max(0, elapsed());
  (b.log || []).forEach(ev => { latest = Math.max(latest, Number(ev && ev.at) || 0); });
  const base = fullTime(b);
  return Math.max(base, Math.ceil((latest + 1000) / 30000) * 30000);
}

function noteStep(len) {
  return len <= 240000 ? 30000 : 60000;
}

function ruler(len) {
  const step = noteStep(len);
  let h = '<div class="tl ruler">';
  for (let s = 0; s <= len; s += step) h += '<span style="left:' + (s / len * 100).toFixed(1) + '%">' + mmss(s) + '</span>';
  return h + '</div>';
}

// One markup string per mark, and the number of rows they take.
function ribbonMarks(list, len) {
  const last = [];
  const out = [];
  list.forEach(ev => {
    const at = Number(ev.at) || 0;
    const pos = Math.min(98, Math.max(1, at / len * 100));
    let r = 0;
    while (r < last.length && pos < last[r] + NOTE_GAP) r++;
    // past the rows the styles can place, the row whose last mark is furthest back
    if (r >= NOTE_ROWS) r = last.indexOf(Math.min(...last));
    last[r] = pos;
    out.push('<span class="tm r' + r + '" style="margin-left:' + pos.toFixed(1) + '%"><b>' + markText(ev) + '</b><small>' + mmss(at) + '</small></span>');
  });
  return { marks: out, rows: Math.max(1, last.length) };
}

function resText(side) {
  const b = S.bout;
  if (!b.win) return '';
  if (b.win === DRAW) return '<b>' + u(DRAW_WHY) + '</b>';
  if (b.win !== side) return 'Поражение';
  return '<b>Победа</b>' + (b.winWhy ? '<br><small class="muted">' + u(b.winWhy) + '</small>' : '');
}

function noteTable() {
  return markup(noteTableParts());
}

// One body per side, so that a score redraws its own row, and of the row's marks only
// those from the first that differs on.
function noteTableParts() {
  const len = noteLimit();
  const grid = (noteStep(len) / len * 100).toFixed(3) + '% 100%';
  const out = ['<table class="tbl secn"><thead><tr><th aria-label="Цвет"></th><th>Фамилия, имя</th><th class="hodh">Ход схватки',
    sec('ruler', ruler(len)), '</th><th>Сумма (I–W–Y)</th><th>Результат</th></tr></thead>'];
  ['a', 'b'].forEach(s => {
    const ath = athOf(S.bout[s]);
    const r = ribbonMarks(marks(s), len);
    out.push('<tbody>', secOf('n' + s, ['<tr class="' + (s === 'a' ? 'a w' : 'b') + '"><td class="col">' + (s === 'a' ? 'Б' : 'С') + '</td>',
      sec('nm' + s, '<td class="nm"><b>' + u(ath ? ath.name : '') + '</b>' + (ath && ath.club ? '<br><small class="muted">' + u(ath.club) + '</small>' : '') + '</td>'),
      '<td class="hod" style="background-size:' + grid + '"><div class="tl rows' + r.rows + '">', secList('tm' + s, r.marks), '</div></td>',
      '<td class="sum">', sec('sum' + s, u(sumText(s))), '</td>', sec('res' + s, '<td class="res">' + resText(s) + '</td>'), '</tr>']), '</tbody>');
  });
  out.push('</table>');
  return out;
}

function legend() {
  return NOTE_LEGEND;
}

// The card by sections: its title, the table and the remarks (unless `away`: they then
// stand beside the desk, remarksCard); none for a fresh bout.
function noteParts(away) {
  const b = S.bout;
  if (!noteShown()) return [];
  return ['<section class="card secnote">', sec('ntitle', '<div class="row between"><h3>Судейская записка <small class="muted">'
    + u(numText(tbCat())) + ', схватка №' + u(b.no || 1) + '</small></h3>'
    + '<div class="row"><button class="btn sm" data-act="notePrint">Печать</button></div></div>')]
    .concat(noteTableParts(), '<p class="leg">' + u(legend()) + '</p>', away ? '' : sec('remarks', remarksHtml()), '</section>');
}

function noteShown() {
  const b = S.bout;
  return !!(b.a || b.b || (b.log || []).length);
}

// Esc gives the keys back to the panel: the hint says so where the typing is. The newline
// after the tag keeps a leading line break of the remarks: the parser eats one.
function remarksHtml() {
  return '<label class="secta">Заметки <small class="muted">· Esc — выйти из поля, клавиши снова у пульта</small>'
    + '<textarea id="secnote" rows="2" placeholder="Например: травма, вызов врача, протест тренера…">\n'
    + u(S.bout.note) + '</textarea></label>';
}

// The remarks under the pair card, in sight beside the clock and the scores on a laptop.
function remarksCard() {
  return '<section class="card remarks">' + remarksHtml() + '</section>';
}

// Typing must not redraw (it would drop the caret), and one save per pause is enough.
function noteInput(value) {
  S.bout.note = String(value == null ? '' : value);
  clearTimeout(noteTimer);
  noteTimer = setTimeout(noteFlush, NOTE_SAVE_MS);
}

// The save of remarks typed so far, as an action of the operator's: at the pause, and at
// once when the window is hidden or closed or another window's state is about to come in.
function noteFlush() {
  if (!noteTimer) return;
  clearTimeout(noteTimer);
  noteTimer = 0;
  const text = S.bout.note;
  doAct('note', () => { S.bout.note = text; return TYPED; });
}

// The page's own font rules, copied at print time: the sheet prints in the page's
// letters, and the page does not carry the font data twice.
function printFonts() {
  const el = document.getElementById('fonts');
  return el ? el.textContent : '';
}

function notePrintHtml() {
  const b = S.bout;
  const base = fullTime(b);
  const note = txt(b.note);
  return '<!doctype html><html lang="ru" data-sport="' + u(SPORT) + '"><head><meta charset="utf-8">'
    + '<title>Судейская записка</title><style>' + printFonts() + PRINTCSS + '</style></head><body>'
    + '<h1>Судейская записка</h1>'
    + '<div class="h">' + u(numText(tbCat())) + ' · ' + u(MATN) + ' · схватка №' + u(b.no || 1) + ' · время схватки ' + mmss(base)
    + (b.gsInf ? ' + Golden Score ' + mmss(gsUp()) : '') + '</div>'
    + noteTable() + '<p class="leg">' + u(legend()) + '</p>'
    + (note ? '<p><b>Заметки:</b> ' + u(note).replace(/\r\n|\r|\n/g, '<br>') + '</p>' : '')
    + '<div class="sig"><span>Рефери ________________</span><span>Руководитель ' + u(MATR) + ' ________________</span>'
    + '<span>Боковой судья ________________</span><span>Секретарь ________________</span></div>'
    + '</body></html>';
}

function notePrint() {
  printWindow(notePrintHtml);
}

// The print window of the note and the protocol: the document `page()` builds, printed
// once it has been laid out; `prep(document)` first, once its letters are loaded (the
// protocol lays out its pages).
function printWindow(page, prep) {
  let w = null;
  try { w = window.open('', PRINT_WIN, 'width=1100,height=800'); } catch (e) { w = null; }
  if (!w) { toastFail('Браузер не дал открыть окно печати'); return; }
  try {
    w.document.write(page());
    w.document.close();
  } catch (e) { /* nothing sensible to do with a broken window */ }
  const go = () => { try { w.print(); } catch (e) { /* the document stays for printing by hand */ } };
  setTimeout(() => {
    if (!prep) return go();
    printReady(w.document).then(() => {
      try { prep(w.document); } catch (e) { /* printed as the browser breaks its pages */ }
      go();
    });
  }, PRINT_DELAY);
}

// The document laid out once, so that it asks for the faces it shows, and those loaded.
function printReady(doc) {
  try {
    void doc.body.offsetHeight;
    return Promise.resolve(doc.fonts.ready).catch(() => {});
  } catch (e) { return Promise.resolve(); }
}

export { PRINTCSS, noteParts, noteInput, noteFlush, printFonts, notePrint, printWindow, noteShown, remarksCard };
