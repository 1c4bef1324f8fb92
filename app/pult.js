// The control panel's drawing: the two sides with their buttons, the clock and the foot
// row, under the header (screen.js); the settings and protocol tabs are drawn from here
// too. Drawn from S on every render, section by section; only the tick patches the clock
// and Osaekomi text. Its actions are dispatched by input.js. After each drawing the page's
// dialogs look whether they are due (dialogs.js): the judges, when a limited Golden Score
// runs out undecided.
import { RULES, SIDE_WORD, MATN, DRAW, DRAW_WHY } from './sport.js';
import { tabName, PROT_TAB, $, headHtml, mainOpen } from './screen.js';
import { S } from './state.js';
import { sec, secOf, drawScreen, u } from './render.js';
import { keysHtml } from './keys.js';
import { athOf, kgText, catGs } from './roster.js';
import { dgs, left, clockTxt, mmss, gsOut, GS_OUT_JUDGES } from './clock.js';
import { holdSec } from './hold.js';
import { noteParts, noteShown, remarksCard } from './note.js';
import { renderProtocol } from './protocol.js';
import { pickCard } from './pairs.js';
import { renderSettings } from './settings.js';
import { dlgWatch } from './dialogs.js';

// A side by its parts: a score draws its counters again, not its name or its buttons.
function sideParts(s) {
  const b = S.bout;
  return ['<section class="pside ' + s + (b.win === s ? ' won' : '') + '">', sec(s + 'head', sideHead(s)),
    secOf(s + 'vals', valsParts(s)), sec(s + 'btns', btnsHtml(s)), '</section>'];
}

function sideHead(s) {
  const b = S.bout, ath = athOf(b[s]);
  let head = '<h2>' + u(ath ? ath.name : SIDE_WORD[s]) + '</h2>';
  if (ath) {
    const parts = [];
    if (ath.club !== '' && ath.club != null) parts.push(ath.club);
    if (ath.kg !== '' && ath.kg != null) parts.push(kgText(ath.kg) + ' кг');
    if (parts.length) head += '<small>' + u(parts.join(' · ')) + '</small>';
  }
  return '<header>' + head + '</header>';
}

// Each counter's number a section of its own: a score changes one text, and the tiles,
// their style and their layout stay.
function valsParts(s) {
  const c = S.bout.sc[s] || {};
  return ['<div class="vals">'].concat(...RULES.vals.map(v =>
    ['<div class="v' + (v.k === 'pen' ? ' shido' : '') + '"><b>', sec(s + v.k, u(c[v.k] || 0)), '</b><span>' + v.t + '</span></div>']
  ), '</div>');
}

function scoreCell(s, k, label) {
  const at = ' data-act="sc" data-s="' + s + '" data-k="' + k + '"';
  return '<div class="sbtn"><button class="plus"' + at + ' data-d="1">' + label + '</button>' +
    '<button class="minus"' + at + ' data-d="-1" aria-label="Снять ' + label + '">−</button></div>';
}

function oneCell(button) {
  return '<div class="sbtn">' + button + '<span></span></div>';
}

function btnsHtml(s) {
  const b = S.bout, holding = b.hold === s;
  const os = '<button class="os' + (holding ? ' on' : '') + '" data-act="hold" data-s="' + s + '">' +
    RULES.hold.t + (holding ? ' — ' + holdSec() + ' с' : '') + '</button>';
  return '<div class="btns">' +
    scoreCell(s, 'ip', RULES.keys[0].t) + scoreCell(s, 'pen', RULES.pen.t) +
    scoreCell(s, 'wa', RULES.keys[1].t) + '<span class="bgap"></span>' +
    scoreCell(s, 'yu', RULES.keys[2].t) + oneCell(os) +
    oneCell('<button class="tv" data-act="clean" data-s="' + s + '">' + RULES.clean + '</button>') +
    oneCell('<button class="tv" data-act="submit" data-s="' + s + '">' + RULES.submit + '</button>') +
    '</div>';
}

function winnerName(side) {
  const ath = athOf(S.bout[side]);
  return ath ? ath.name : SIDE_WORD[side];
}

// The desk by sections: the head line, the clock with the main button, each side, the tie
// or win line, the foot row, and the note card.
function deskParts(away) {
  const b = S.bout, t = b.time;
  const cat = (S.cats || []).find(c => c.id === b.cat);
  const title = cat ? cat.title : '';
  const head = '<div class="ophead"><b>' + u(title || MATN) + '</b>' +
    (b.gs ? ' <span class="mpill" style="background:#1f6f43;color:#fff">Golden Score</span>' : '') +
    ' <span>' + (b.a && b.b ? 'схватка №' + u(b.no || 1) : 'без участников — просто время и счёт') + '</span></div>';
  let h = '<div class="clockrow"><div class="adj"><button data-act="t" data-d="-10">−10</button>' +
    '<button data-act="t" data-d="-1">−1</button></div>' +
    '<div class="clockwrap"><button class="clkset" data-act="clockEdit" title="Ввести время (T)"><output class="clk tnum">' +
    dgs(clockTxt()) + '</output></button></div>' +
    '<div class="adj"><button data-act="t" data-d="1">+1</button><button data-act="t" data-d="10">+10</button></div></div>';
  h += '<div class="actions"><button class="mainbtn ' + (t.run ? 'stop' : 'go') + '" data-act="go">' +
    (t.run ? 'Стоп' : RULES.go) + '</button></div>';
  let line = '';
  if (!b.win && t.dur > 0 && left() <= 0) {
    const top = catGs(b.cat);
    line += '<div class="winline tie" style="background:#1f6f43;color:#fff">Счёт равный — Golden Score' +
      '<button class="btn" data-act="gs" style="margin-left:10px">Продолжить</button>' +
      '<span class="muted sm" style="color:#cfe6d8;margin-left:10px">' + (top ? 'не дольше ' + mmss(top * 1000) +
      ', до первой оценки' : 'время идёт без ограничения, до первой оценки') + '</span></div>';
  }
  if (!b.win && !t.run && gsOut()) {
    line += '<div class="winline tie" style="background:#1f6f43;color:#fff">' + GS_OUT_JUDGES +
      '<button class="btn" data-act="manual" style="margin-left:10px">Решение судей</button></div>';
  }
  if (b.win === DRAW) {
    line += '<div class="winline">' + u(DRAW_WHY) + '. Нажмите «Следующая схватка».</div>';
  } else if (b.win) {
    line += '<div class="winline">Победа: ' + u(winnerName(b.win)) + (b.winWhy ? ' — ' + u(b.winWhy) : '') +
      '. Нажмите «Следующая схватка».</div>';
  }
  const cats = S.cats && S.cats.length;
  const foot = '<div class="row between foot"><div class="row">' +
    '<button class="btn" data-act="undo">Отменить действие</button>' +
    '<button class="btn" data-act="manual">Завершить вручную</button>' +
    (cats ? '<button class="btn" data-act="change">Сменить пару</button>' : '') +
    '<button class="btn pri" data-act="next">Следующая схватка</button>' +
    '</div><span class="muted">Пробел — пуск и остановка</span></div>' + keysHtml();
  return [sec('ophead', head), sec('clock', h), '<div class="sides">', secOf('a', sideParts('a')), secOf('b', sideParts('b')),
    '</div>', sec('line', line), sec('foot', foot)].concat(noteParts(away));
}

function renderPult() {
  drawPult();
  dlgWatch();
}

function drawPult() {
  document.body.className = 'veltor';
  const tab = tabName();
  if (tab === 'nastroyki') {
    renderSettings();
    return;
  }
  if (tab === PROT_TAB) {
    renderProtocol();
    return;
  }
  const one = !(S.cats && S.cats.length);
  // With the pair card's column, the remarks stand in it, under the card.
  const away = !one && noteShown();
  const col = one ? [] : ['<div class="pickcol">', sec('pick', pickCard()), away ? sec('remarks', remarksCard()) : '', '</div>'];
  drawScreen($('#app'), [sec('head', headHtml(tab)), mainOpen('mwrap', 'pult') + '<div class="op' + (one ? ' one' : '') + '">']
    .concat(col, '<div class="desk">', deskParts(away), '</div></div></main>'));
}

function toggleFull() {
  try {
    const p = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
    if (p && typeof p.catch === 'function') p.catch(() => {});
  } catch (e) { /* full screen refused */ }
}

export { renderPult, toggleFull };
