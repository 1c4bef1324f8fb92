// The day's protocol: one row per decided bout, written when the bout is replaced, kept
// in the top-level list S.prot until the operator clears it; its tab, its A4 print and
// its CSV file. Each row's mat (a day on several mats, mats.js) is read here too.
import { SPORT, DRAW, SIDE_WORD, MATN } from './sport.js';
import { CHANGED, confirmed } from './act.js';
import { $, headHtml, mainOpen, PROT_TAB, toast, toastFail } from './screen.js';
import { isRec, txt, num } from './record.js';
import { S } from './state.js';
import { u } from './render.js';
import { athOf, catSort } from './roster.js';
import { sumText } from './rules.js';
import { mmss, fullTime, elapsed } from './clock.js';
import { PRINTCSS, printFonts, printWindow } from './note.js';
const PROT_EMPTY = 'В протоколе пока нет схваток';
const PROT_NONE = 'Пока пусто: решённая схватка попадает сюда, когда её сменяет следующая.';
const PROT_HEAD = ['№', 'Белый', 'Синий', 'Итог', 'Счёт', 'Shido', 'Время', 'Конец'];
const CSV_HEAD = ['Категория', '№', 'Белый', 'Клуб белого', 'Синий', 'Клуб синего', 'Победитель', 'Причина',
  'Счёт белого', 'Счёт синего', 'Shido белого', 'Shido синего', 'Время', 'Golden Score', 'Время Golden Score',
  'Окончена', 'Заметки'];
// A field that a spreadsheet would take for a formula gets a leading apostrophe: text.
const CSV_FORMULA = /^[=+\-@\t\r]/;
const CSV_QUOTED = /[;"\r\n]/;
// The note's sheet on an upright page whose margins every page keeps, the rows dense enough
// for a day on few pages. The print window lays the protocol out in sheets of a page each
// (protPages); until then, and where it cannot, the browser breaks the pages between rows.
// The fixed columns' widths count from the end, the same with the mat column second; a
// long name wraps inside its column.
const PROT_CSS = PRINTCSS + '@page{size:A4;margin:12mm}body{margin:0;font-size:11px}'
  + 'table{margin:0;break-inside:auto;table-layout:fixed}tr{break-inside:avoid}'
  + 'th,td{padding:2px 4px;line-height:1.2;vertical-align:top;overflow-wrap:anywhere}th{font-size:10px;overflow-wrap:normal}'
  + 'td small{font-size:10px}'
  + 'th:first-child{width:5%}th:nth-last-child(5){width:20%}th:nth-last-child(4){width:12%}'
  + 'th:nth-last-child(3){width:6%}th:nth-last-child(2){width:9%}th:last-child{width:6%}'
  + '.pnote td{border-top:0;padding-top:0;font-size:10px}'
  + 'h3{font-size:13px;margin:0;padding:10px 0 3px}table.mats th:nth-child(2){width:9%}'
  + '.sheet{display:flex;flex-direction:column;width:186mm;height:272mm}.sheet+.sheet{break-before:page}'
  + '.sf{flex:1 1 auto;min-height:0;overflow:hidden}.pno{flex:none;padding-top:4px;text-align:center;font-size:11px}'
  + '@media screen{body{background:#d5dbe3}.sheet{background:#fff;margin:0 auto 10mm;outline:12mm solid #fff}}';
const PROT_MORE = ' (продолжение)';

function protList() {
  return Array.isArray(S.prot) ? S.prot : [];
}

function protRows() {
  return protList().filter(isRec);
}

// Run by every action that replaces the bout, before it does. The time of day is that of
// the decision's "end" event: an undo of the decision takes it back with the event.
function protKeep() {
  const b = S.bout;
  if (b.win !== 'a' && b.win !== 'b' && b.win !== DRAW) return;
  const end = b.log.filter(e => isRec(e) && e.e === 'end').pop();
  const used = end ? num(end.at) : elapsed();
  const reg = b.gsInf ? Math.min(used, fullTime(b)) : used;
  const cat = (Array.isArray(S.cats) ? S.cats : []).find(c => c && c.id === b.cat);
  // Those who fought, in their category, also when the list no longer has them.
  const who = isRec(b.who) ? b.who : {};
  const side = s => {
    const a = athOf(b[s]);
    const was = isRec(who[s]) && b[s] ? who[s] : null;
    return { name: a ? txt(a.name) : was ? txt(was.name) : SIDE_WORD[s], club: a ? txt(a.club) : was ? txt(was.club) : '',
      sum: sumText(s), pen: num(b.sc[s].pen) };
  };
  S.prot = protList().concat({ no: num(b.no) || 1, cat: txt(b.cat), title: cat ? txt(cat.title) : txt(who.title), a: side('a'),
    b: side('b'), win: b.win, why: txt(b.winWhy), reg: reg, gold: used - reg, gs: !!b.gs, note: txt(b.note),
    ended: end ? num(end.tod) : 0 });
}

function protSide(r, s) {
  return isRec(r[s]) ? r[s] : {};
}

function pad2(n) {
  return (n < 10 ? '0' : '') + n;
}

// [dd, mm, yyyy, hh, mi] of an instant, local time.
function dayParts(t) {
  const d = new Date(t);
  return [pad2(d.getDate()), pad2(d.getMonth() + 1), String(d.getFullYear()), pad2(d.getHours()), pad2(d.getMinutes())];
}

function protTime(r) {
  return mmss(num(r.reg)) + (r.gs ? ' + GS ' + mmss(num(r.gold)) : '');
}

// Newest first, in groups by category, the groups in the categories' order (catSort);
// a category no longer listed keeps its place by its own id and title.
function protGroups() {
  const known = new Map();
  (Array.isArray(S.cats) ? S.cats : []).forEach(c => { if (c && !known.has(c.id)) known.set(c.id, txt(c.title)); });
  const groups = new Map();
  // Rows of several mats interleave by the time of their decisions.
  const rows = protRows().reverse();
  const multi = protMulti();
  if (multi) rows.sort((x, y) => num(y.ended) - num(x.ended));
  for (const r of rows) {
    const listed = known.has(r.cat);
    const key = listed ? 'c' + r.cat : 't' + txt(r.title);
    let g = groups.get(key);
    if (!g) groups.set(key, g = { id: r.cat, title: listed ? known.get(r.cat) : txt(r.title), rows: [], multi: multi });
    g.rows.push(r);
  }
  return catSort([...groups.values()]);
}

function protName(r, x, s) {
  return '<td>' + (r.win === s ? '<b>' + u(x.name) + '</b>' : u(x.name)) + (txt(x.club) ? ' <small class="muted">' + u(x.club) + '</small>' : '') + '</td>';
}

// Rough heights of a group's parts on the screen, for the space a group not yet drawn keeps:
// the browser lays out the groups that this puts near the window, so a remarks line counts.
const PROT_ROW_PX = 33;
const PROT_NOTE_PX = 24;
const PROT_HEAD_PX = 66;

// The Shido counts and the remarks as the CSV has them: a column, and a line under the
// bout's row when there are remarks. The table scrolls within its card where the window
// is too narrow for its columns. A group's rows are one string built in one pass: a day
// has thousands of them.
function protTable(g) {
  const multi = g.multi;
  const head = multi ? PROT_HEAD.slice(0, 1).concat('Татами', PROT_HEAD.slice(1)) : PROT_HEAD;
  let rows = '';
  for (const r of g.rows) {
    const a = protSide(r, 'a'), b = protSide(r, 'b'), note = txt(r.note), e = num(r.ended);
    const d = e > 0 ? dayParts(e) : null;
    rows += '<tr' + (note.trim() ? ' class="noted"' : '') + '><td>' + u(r.no) + '</td>' + (multi ? '<td>' + u(rowMat(r)) + '</td>' : '') +
      protName(r, a, 'a') + protName(r, b, 'b') + '<td>' + u(r.why) + '</td><td>' + u(a.sum) + ' : ' + u(b.sum) + '</td><td>' +
      num(a.pen) + ' : ' + num(b.pen) + '</td><td>' + protTime(r) + '</td><td>' +
      (d ? d[3] + ':' + d[4] : '') + '</td></tr>' +
      (note.trim() ? '<tr class="pnote"><td></td><td colspan="' + (head.length - 1) + '">Заметки: ' +
        u(note).replace(/\r\n|\r|\n/g, '<br>') + '</td></tr>' : '');
  }
  return '<div class="pg"><h3 class="pgrp">' + u(g.title || 'Без категории') + ' <small class="muted">' + g.rows.length +
    '</small></h3><div class="pscroll"><table class="ptbl' + (multi ? ' mats' : '') + '"><thead><tr><th>' +
    head.join('</th><th>') + '</th></tr></thead><tbody>' + rows + '</tbody></table></div></div>';
}

// On the screen each category's table stands in a box that the browser lays out only when
// it comes into view: a day's protocol has thousands of rows, and laying them all out took
// seconds. The box has no look of its own; the print page has no boxes.
function protBox(g) {
  const notes = g.rows.filter(r => txt(r.note).trim()).length;
  return '<div class="pbox" style="contain-intrinsic-block-size:auto ' +
    (PROT_HEAD_PX + g.rows.length * PROT_ROW_PX + notes * PROT_NOTE_PX) + 'px">' + protTable(g) + '</div>';
}

// The categories' boxes of the last drawing, by their markup: a visit after the panel
// parses only the categories whose rows have changed since, not a day's thousands of rows.
let protKept = new Map();

function renderProtocol() {
  const n = protRows().length;
  const app = $('#app');
  app.innerHTML = headHtml(PROT_TAB) + mainOpen('mwrap', PROT_TAB) + '<div class="mcard prot"><div class="row between">' +
    '<h2>Протокол <small class="muted">схваток: ' + n + '</small></h2><div class="row">' +
    '<button class="btn" data-act="protPrint">Печать</button><button class="btn" data-act="protCsv">Скачать CSV</button>' +
    '<button class="btn" data-act="protClear">Очистить протокол</button></div></div>' + matBar() +
    (n ? '' : '<p class="muted">' + u(PROT_NONE) + '</p>') + '</div></main>';
  // The new ones parsed at once, apart from the document, and put in among the kept.
  const was = protKept, hs = n ? protGroups().map(protBox) : [], t = document.createElement('template');
  const els = hs.map(h => { const el = was.get(h); was.delete(h); return el || h; });
  t.innerHTML = els.filter(e => typeof e === 'string').join('');
  let i = 0;
  protKept = new Map();
  app.querySelector('.prot').append(...els.map((e, j) => {
    if (typeof e === 'string') e = t.content.children[i++];
    protKept.set(hs[j], e);
    return e;
  }));
}

function protPrintHtml() {
  const d = dayParts(Date.now());
  const mats = protMats();
  return '<!doctype html><html lang="ru" data-sport="' + u(SPORT) + '"><head><meta charset="utf-8">'
    + '<title>Протокол</title><style>' + printFonts() + PROT_CSS + '</style></head><body><div class="flow">'
    + '<h1>Протокол соревнований</h1><div class="h">' + d.slice(0, 3).join('.') + ' · ' + u(mats.length ? mats.join(', ') : matName()) + ' · схваток: '
    + protRows().length + '</div>' + protGroups().map(protTable).join('')
    + '<div class="sig"><span>Главный судья ________________</span><span>Главный секретарь ________________</span></div>'
    + '</div></body></html>';
}

function protPrint() {
  if (!protRows().length) { toastFail(PROT_EMPTY); return; }
  printWindow(protPrintHtml, protPages);
}

// The printed protocol in sheets of one A4 page each, laid out in the print window in its
// own letters: the browser's page breaks neither repeat a category's title on the page it
// runs on to nor number the pages. The categories follow each other on a page; one runs on
// by its rows (a bout's row with its remarks line), its title and table head repeated; a
// title never stands without its head and first row. Returns the number of pages.
function protPages(doc) {
  const flow = doc.querySelector('.flow');
  if (!flow) return 0;
  const parts = [...flow.children];
  // Laid out apart from the rows still to place: a sheet is laid out alone at each row.
  flow.remove();
  const sheets = [];
  let box = null;
  const sheet = () => {
    const el = doc.createElement('div');
    el.className = 'sheet';
    el.innerHTML = '<div class="sf"></div><div class="pno">стр.</div>';
    doc.body.append(el);
    sheets.push(el);
    box = el.firstChild;
  };
  const fits = () => box.scrollHeight <= box.clientHeight;
  // Put in; on a page with something on it already, what does not fit goes to the next.
  const place = els => {
    box.append(...els);
    if (fits() || box.childNodes.length === 1) return true;
    els.forEach(e => e.remove());
    return false;
  };
  sheet();
  for (const el of parts) {
    if (!el.classList.contains('pg')) {
      if (!place([el])) { sheet(); place([el]); }
      continue;
    }
    const body = el.querySelector('tbody');
    const bouts = [];
    for (const tr of [...body.rows]) {
      if (tr.classList.contains('pnote') && bouts.length) bouts[bouts.length - 1].push(tr);
      else bouts.push([tr]);
    }
    body.textContent = '';
    let rows = null;
    const open = more => {
      const pg = el.cloneNode(true);
      if (more) {
        const h3 = pg.querySelector('h3');
        h3.textContent = h3.firstChild.nodeValue.trim() + PROT_MORE;
      }
      rows = pg.querySelector('tbody');
      return pg;
    };
    let pg = open(false);
    box.append(pg);
    bouts.forEach((b, i) => {
      rows.append(...b);
      // A bout taller than a page alone on one stays there.
      if (fits() || (rows.rows.length === b.length && box.childNodes.length === 1)) return;
      b.forEach(tr => tr.remove());
      // The title with no row under it moves whole.
      if (!rows.rows.length) pg.remove();
      sheet();
      pg = open(i > 0);
      box.append(pg);
      rows.append(...b);
    });
  }
  sheets.forEach((el, i) => { el.lastChild.textContent = 'стр. ' + (i + 1) + ' из ' + sheets.length; });
  return sheets.length;
}

// RFC 4180 with ";" between fields, as spreadsheets set to Russian read them.
function csvField(v) {
  let s = txt(v);
  if (CSV_FORMULA.test(s)) s = "'" + s;
  return CSV_QUOTED.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
}

// Bout times as h:mm:ss: a spreadsheet reads "1:23" as an hour and 23 minutes.
function csvTime(ms) {
  const s = Math.max(0, Math.round(num(ms) / 1000));
  return Math.floor(s / 3600) + ':' + pad2(Math.floor(s / 60) % 60) + ':' + pad2(s % 60);
}

// The rows in the order they were written; a UTF-8 byte-order mark, CRLF line ends.
function protCsvText() {
  const multi = protMulti();
  const lines = [multi ? ['Татами'].concat(CSV_HEAD) : CSV_HEAD];
  for (const r of protRows()) {
    const a = protSide(r, 'a'), b = protSide(r, 'b');
    const d = num(r.ended) > 0 ? dayParts(num(r.ended)) : null;
    lines.push((multi ? [rowMat(r)] : []).concat([r.title, r.no, a.name, a.club, b.name, b.club, r.win === 'a' ? a.name : r.win === 'b' ? b.name : '', r.why,
      a.sum, b.sum, a.pen, b.pen, csvTime(r.reg), r.gs ? 'да' : 'нет', r.gs ? csvTime(r.gold) : '',
      d ? d.slice(0, 3).join('.') + ' ' + d[3] + ':' + d[4] : '', r.note]));
  }
  return '\uFEFF' + lines.map(l => l.map(csvField).join(';')).join('\r\n') + '\r\n';
}

function isoDay() {
  return dayParts(Date.now()).slice(0, 3).reverse().join('-');
}

// A download through a link: the browser saves the file under the given name.
function fileOut(name, text, type) {
  try {
    const url = URL.createObjectURL(new Blob([text], { type: type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  } catch (e) {
    toastFail('Браузер не дал сохранить файл');
  }
}

function protCsv() {
  if (!protRows().length) { toastFail(PROT_EMPTY); return; }
  fileOut('protokol-' + isoDay() + '.csv', protCsvText(), 'text/csv;charset=utf-8');
}

function protClear() {
  const n = protList().length;
  if (!n) { toastFail(PROT_EMPTY); return; }
  if (!confirmed('Очистить протокол (схваток: ' + n + ')? Их не вернуть.')) return;
  S.prot = [];
  toast('Протокол очищен');
  return CHANGED;
}

// This station's mat: its own name for it, else the build's word.
function matName() {
  return txt(S.mat).trim() || MATN;
}

function rowMat(r) {
  return txt(r.mat) || matName();
}

// The mats of the protocol's rows, this station's first.
function protMats() {
  const out = [];
  for (const r of protRows()) if (!out.includes(rowMat(r))) out.push(rowMat(r));
  const own = out.indexOf(matName());
  if (own > 0) out.unshift(out.splice(own, 1)[0]);
  return out;
}

function protMulti() {
  return protMats().length > 1;
}

// The protocol tab's line under the table's buttons: adding another mat's rows, and, with
// rows of several mats, removing one mat's.
function matBar() {
  const mats = protMulti() ? protMats() : [];
  return '<div class="row pmats"><button class="btn" data-act="protAdd">Добавить протокол другого татами</button>' +
    mats.map(m => '<button class="btn sm" data-act="protDelMat" data-id="' + u(m) + '">Убрать «' + u(m) + '» (' +
      protRows().filter(r => rowMat(r) === m).length + ')</button>').join('') + '</div>';
}

export { protKeep, protPages, protGroups, protTable, renderProtocol, protPrint, csvField, csvTime, protCsvText, isoDay, fileOut,
  protCsv, protClear, protRows, protSide, protList, matName, protMats, rowMat };
