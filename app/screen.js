// Which screen this window shows: the fragment names it (the panel's tabs, the scoreboard,
// the board for the far side), and the panel's header with those tabs; `$`; and the
// operator's messages, which the hall's screen never shows.
import { MATR } from './sport.js';

// The board for the far side of the mat is the board with blue on top: every place that
// asks for the board means either.
const TABLO_FAR = 'tablo-zerkalo';
const PROT_TAB = 'protokol';
// At the top, over the header's tabs, which no message asks for: at the bottom it covered
// the tie line's and the foot row's buttons that the time-out messages point to. Clicks go
// through it to whatever it covers.
const TOAST_LOOK = 'position:fixed;top:8px;left:50%;transform:translateX(-50%);' +
  'background:#16233a;color:#fff;padding:11px 18px;border-radius:8px;' +
  'font-size:15px;font-family:var(--body);z-index:99;max-width:92vw;text-align:center;pointer-events:none';

let toastTimer = 0;

function frameHash() {
  return location.hash.replace(/^#/, '');
}

function isTablo() {
  const h = frameHash();
  return h === 'tablo' || h === TABLO_FAR;
}

function isFarTablo() {
  return frameHash() === TABLO_FAR;
}

function tabName() {
  return frameHash() || 'pult';
}

// The screens' tabs by fragment, with the names they give their screens.
const TABS = [['pult', 'Пульт ' + MATR], ['nastroyki', 'Участники и время'], [PROT_TAB, 'Протокол']];

function headHtml(tab) {
  return '<header class="pulthead"><div class="pulthead-l"><div class="row tabs">' +
    TABS.map(([go, name]) => '<button class="tab' + (tab === go ? ' on"' + ' aria-current="page"' : '"') + ' data-go="' + go + '">' +
      name + '</button>').join('') +
    '<span class="btn tabspacer"></span>' +
    '<button class="btn" data-act="openTablo">Табло в новом окне</button>' +
    '<button class="btn" data-act="openTabloFar" title="Синий сверху, белый снизу — для зрителей напротив">Табло с другой стороны</button>' +
    '<button class="btn fsbtn" data-act="full">⛶ На весь экран</button>' +
    '</div></div></header>';
}

// A screen's main part opens with its name as the first-level heading, for a screen reader
// (the tabs show it).
function mainOpen(cls, tab) {
  const t = TABS.find(x => x[0] === tab);
  return '<main class="' + cls + '"><h1 class="sr">' + (t ? t[1] : TABS[0][1]) + '</h1>';
}

function $(sel) {
  return document.querySelector(sel);
}

// Messages are the operator's: the hall's screen shows none of them. A screen reader hears
// them from the page's live regions (page.html), a failure at once; the box on the screen
// is not read a second time.
function toast(msg, ms) {
  say(msg, ms, false);
}

// A refusal or a failure: what was asked for did not happen.
function toastFail(msg, ms) {
  say(msg, ms, true);
}

function say(msg, ms, fail) {
  if (isTablo()) return;
  const live = document.getElementById(fail ? 'saidx' : 'said'), other = document.getElementById(fail ? 'said' : 'saidx');
  if (other) other.textContent = '';
  if (live) live.textContent = msg;
  let el = document.getElementById('toast');
  if (!el) {
    el = document.createElement('div');
    el.id = 'toast';
    el.style.cssText = TOAST_LOOK;
    el.setAttribute('aria-hidden', 'true');
    document.body.appendChild(el);
  }
  el.textContent = msg;
  el.style.display = 'block';
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    el.style.display = 'none';
    if (live) live.textContent = '';
  }, ms || 3800);
}

export { TABLO_FAR, PROT_TAB, frameHash, isTablo, isFarTablo, tabName, headHtml, mainOpen, $, toast, toastFail };
