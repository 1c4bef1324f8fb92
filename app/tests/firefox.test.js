// The page in Debian's firefox-esr with a user's file-page preferences: the screens, a
// panel and a scoreboard in sync both ways of opening the board, a restart on one profile,
// the keys, and the scoreboard's shortcut address reaching the panel's storage for folder
// names that Firefox spells its own way. The Chromium suites cover the rest once.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./harness');
const { test, before, after } = h.together(4, 'firefox');
const ff = require('./firefox');
const t = require('../../installer/tests/console-texts');

const WA_A = '[data-act="sc"][data-s="a"][data-k="wa"][data-d="1"]';
const boardWa = p => p.$eval('.trow.a .pts b:nth-child(2)', el => el.textContent);

function watch(page) {
  page.errors = [];
  page.on('pageerror', e => page.errors.push(String(e && e.message || e)));
  return page;
}

// `where`: a browser or one of its contexts.
async function tab(where, url) {
  const page = watch(await where.newPage());
  await page.goto(url);
  await page.waitForSelector('#app > *');
  return page;
}

// The tests that need only a browser that has never seen the page share one launch (the
// launch costs the most): each in a context of its own, with storage of its own, which the
// first test below proves.
let shared;
before(async () => { shared = await ff.launch(); });
after(async () => { await shared.close(); });

async function fresh(fn) {
  const ctx = await shared.createBrowserContext();
  try { await fn(ctx); } finally { await ctx.close(); }
}

test('Firefox: a context starts with no storage and hears no other context\'s windows', async () => {
  const [a, b] = [await shared.createBrowserContext(), await shared.createBrowserContext()];
  try {
    const pa = await tab(a, h.PAGE_URL);
    await pa.click(WA_A);
    await pa.waitForFunction(() => !writeDue);
    // a mark of this test's own in both stores the page keeps its data in
    await pa.evaluate(() => new Promise(r => {
      localStorage.setItem('veltor-ff-mark', '1');
      const q = indexedDB.open('veltor-ff-mark');
      q.onsuccess = () => { q.result.close(); r(); };
    }));
    const pb = await tab(b, h.PAGE_URL);
    // Its own durable copy is opened once the first screen is painted: under load, after
    // the screen is there.
    await pb.waitForFunction(() => durReady);
    const seen = page => page.evaluate(async () => [localStorage.getItem('veltor-ff-mark'),
      (await indexedDB.databases()).map(d => d.name).sort().join(' '), S.bout.sc.a.wa]);
    const alone = await seen(pb);
    await pa.click(WA_A);
    await pa.waitForFunction(() => S.bout.sc.a.wa === 2 && !writeDue);
    await new Promise(r => setTimeout(r, 500));
    assert.deepEqual(alone, [null, 'veltor-judo', 0], 'no mark, only its own durable copy, no Waza-ari');
    assert.deepEqual(await seen(pb), [null, 'veltor-judo', 0], 'after another Waza-ari in the other context');
    assert.deepEqual(await seen(pa), ['1', 'veltor-ff-mark veltor-judo', 2]);
    assert.deepEqual(pa.errors.concat(pb.errors), []);
  } finally { await a.close(); await b.close(); }
});

test('Firefox: the panel, the scoreboard, the settings and the protocol tab draw', () => fresh(async ctx => {
  const seen = {};
  for (const [hash, sel] of [['', '[data-act="openTablo"]'], ['tablo', 'main.tb .trow.b'], ['nastroyki', '#mm'],
    ['protokol', '.mcard.prot']]) {
    const page = await tab(ctx, h.PAGE_URL + (hash ? '#' + hash : ''));
    seen[hash || 'pult'] = [!!(await page.$(sel)), page.errors];
  }
  assert.deepEqual(seen, { pult: [true, []], tablo: [true, []], nastroyki: [true, []], protokol: [true, []] });
}));

test('Firefox: a board opened by the panel and one opened by its address follow the panel', () => fresh(async ctx => {
  const panel = await tab(ctx, h.PAGE_URL);
  const popped = new Promise(r => ctx.once('targetcreated', r));
  await panel.click('[data-act="openTablo"]');
  const byButton = watch(await (await popped).page());
  await byButton.waitForSelector('main.tb');
  assert.equal(await byButton.evaluate(() => location.hash + ' ' + window.name), '#tablo veltor-tablo-judo');
  const byAddress = await tab(ctx, h.PAGE_URL + '#tablo');
  await panel.click(WA_A);
  await panel.click('[data-act="go"]');
  for (const b of [byButton, byAddress]) {
    await b.waitForFunction(() => S.bout.sc.a.wa === 1 && S.bout.time.run, { polling: 100 });
    assert.equal(await boardWa(b), '1');
    assert.deepEqual(b.errors, []);
  }
  await panel.waitForFunction(t => (document.getElementById('toast') || {}).textContent === t, { polling: 100 },
    'Табло открыто. Перетащите окно на телевизор и нажмите ⛶ — во весь экран');
  assert.deepEqual(panel.errors, []);
}));

test('Firefox: a restart on the same profile finds the bout', async () => {
  const dir = await ff.profile();
  let browser = await ff.launch({ profile: dir });
  try {
    const panel = await tab(browser, h.PAGE_URL);
    await panel.click(WA_A);
    await panel.click('[data-act="sc"][data-s="b"][data-k="pen"][data-d="1"]');
    await panel.waitForFunction(() => !writeDue);
  } finally { await browser.close(); }
  browser = await ff.launch({ profile: dir });
  try {
    const board = await tab(browser, h.PAGE_URL + '#tablo');
    assert.deepEqual(await board.evaluate(() => [S.bout.sc.a.wa, S.bout.sc.b.pen]), [1, 1]);
    assert.equal(await boardWa(board), '1');
    assert.equal(await board.$$eval('.trow.b .card-y.on', l => l.length), 1);
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// "/" opens Firefox's quick find, which then takes every key that follows.
test('Firefox: the keys score, start the clock, undo, and "/" opens no quick find', () => fresh(async ctx => {
  const panel = await tab(ctx, h.PAGE_URL);
  const sc = () => panel.evaluate(() => [S.bout.sc.a.wa, S.bout.sc.b.yu, S.bout.sc.b.pen, S.bout.time.run]);
  await panel.keyboard.press('KeyW');
  await panel.keyboard.press('KeyI');
  await panel.keyboard.press('Slash');
  await panel.keyboard.press('KeyU');
  assert.deepEqual(await sc(), [1, 1, 1, false]);
  await panel.keyboard.press(' ');
  assert.deepEqual(await sc(), [1, 1, 1, true]);
  await panel.keyboard.down('Shift');
  await panel.keyboard.press('KeyW');
  await panel.keyboard.up('Shift');
  await panel.keyboard.press('Backspace');
  assert.deepEqual(await sc(), [1, 1, 1, true], 'Shift+W took the Waza-ari back, Backspace put it again');
  await panel.keyboard.press('Backspace');
  await panel.keyboard.press('Backspace');
  assert.deepEqual((await sc()).slice(0, 3), [1, 0, 0], 'then the Shido and the Yuko');
  assert.deepEqual(panel.errors, []);
}));

// Firefox's JSON.stringify threw «too much recursion» on a protocol row nested thousands
// deep that «Добавить протокол другого татами» had taken: nothing was stored from then on.
test('Firefox: a merged file nested 5,000 or 20,000 deep is refused, and the saves go on', () => fresh(async ctx => {
  const panel = await tab(ctx, h.PAGE_URL + '#protokol');
  const board = await tab(ctx, h.PAGE_URL + '#tablo');
  const said = [];
  for (const n of [5000, 20000]) {
    said.push(await panel.evaluate(n => new Promise(res => {
      const text = '{"ath":[],"cats":[],"bout":{},"mat":"Татами 2","prot":[{"no":1,"ended":5,"note":' +
        '['.repeat(n) + ']'.repeat(n) + '}]}';
      const real = toastFail;
      toastFail = (m, ms) => { toastFail = real; real(m, ms); res(m); };
      protFileChosen({ files: [new File([text], 'tatami.json')], value: '' });
    }), n));
  }
  assert.deepEqual(said, Array(2).fill('Файл не загружен: данные в нём вложены глубже, чем бывает в копии — ничего не изменилось'));
  await panel.evaluate(() => { location.hash = ''; });
  await panel.waitForSelector(WA_A);
  await panel.click(WA_A);
  await board.waitForFunction(() => S.bout.sc.a.wa === 1, { polling: 100 });
  await panel.waitForFunction(() => !writeDue, { polling: 100 });
  assert.deepEqual(await panel.evaluate(() => [pairRec(localStorage.getItem(KEY), localStorage.getItem(LIVE_KEY)).rec.bout.sc.a.wa,
    protList().length]), [1, 0]);
  assert.deepEqual(panel.errors.concat(board.errors), []);
}));

// Every file page of a folder can post on the page's channel: a posted counter of 2^53 was
// taken, adding one then changed nothing, and a reload showed 0 of 3 Yuko given after it.
test('Firefox: a posted counter of 2^53 is refused, the order goes on rising, a reload keeps the scores', () => fresh(async ctx => {
  const panel = await tab(ctx, h.PAGE_URL);
  const board = await tab(ctx, h.PAGE_URL + '#tablo');
  await board.evaluate(() => {
    const bc = new BroadcastChannel('veltor-judo');
    for (const seq of [2 ** 53, 2 ** 53 - 1]) {
      bc.postMessage({ seq, S: Object.assign(JSON.parse(JSON.stringify(S)), { dur: 7, from: 'wzzzzzzzz', auto: false, seq }) });
    }
    bc.close();
  });
  await new Promise(r => setTimeout(r, 300));
  const YU_A = '[data-act="sc"][data-s="a"][data-k="yu"][data-d="1"]';
  for (let i = 0; i < 3; i++) await panel.click(YU_A);
  await board.waitForFunction(() => S.bout.sc.a.yu === 3, { polling: 100 });
  assert.deepEqual(await board.evaluate(() => [S.seq, S.dur]), [3, 120]);
  await panel.waitForFunction(() => !writeDue, { polling: 100 });
  await panel.reload();
  await panel.waitForSelector('#app > *');
  assert.deepEqual(await panel.evaluate(() => [S.seq, S.dur, S.bout.sc.a.yu]), [3, 120, 3]);
  assert.deepEqual(panel.errors.concat(board.errors), []);
}));

// Folder names as users have them; each holds the built page as the installer leaves it.
const FOLDERS = ["O'Brien", 'Соревнования (татами 1)', 'Sbory&calc', 'Kubok!', 'a+b,c', 'Zal;3', 'trener@klub',
  'Moi dokumenty', 'Турнир #3', 'Itog 100%', 'Skidka %25'];

// The scoreboard shortcut's address for a page at `file`, by the installer's rule for the
// Windows path (installer/tests/robust.test.js checks the installer writes the same), with
// the Unix root standing for a drive, as Wine's Z: does.
function boardUrl(file) {
  return t.fileUrl('Z:' + file.replace(/\//g, '\\')).replace('file:///Z:/', 'file:///') + '#tablo';
}

function pagesIn(names) {
  const root = fs.mkdtempSync(path.join(require('os').tmpdir(), 'veltor-ff-dirs-'));
  const files = names.map((name, i) => {
    const dir = path.join(root, String(i), name, 'Veltor-dzyudo');
    fs.mkdirSync(dir, { recursive: true });
    const file = path.join(dir, 'veltor-dzyudo.html');
    fs.copyFileSync(h.PAGE_FILE, file);
    return file;
  });
  // removed by the test once its browser is closed
  files.root = root;
  return files;
}

// Firefox opens the panel from the path, as the .lnk shortcut starts it, and spells that
// path as a URL itself; the board comes from the .url shortcut's address.
async function panelsFromPaths(browser, files) {
  const out = new Map();
  for (let i = 0; i < 100 && out.size < files.length; i++) {
    for (const p of await browser.pages()) {
      let file = '';
      try { file = decodeURIComponent(new URL(p.url()).pathname); } catch (e) { continue; }
      if (files.includes(file) && !out.has(file)) out.set(file, watch(p));
    }
    if (out.size < files.length) await new Promise(r => setTimeout(r, 100));
  }
  assert.equal(out.size, files.length, 'Firefox opened every path');
  return out;
}

test('Firefox: the scoreboard shortcut reaches the panel opened from its path, for every folder name', async () => {
  const files = pagesIn(FOLDERS);
  const browser = await ff.launch({ args: files });
  try {
    const panels = await panelsFromPaths(browser, files);
    const seen = [];
    for (const file of files) {
      const panel = panels.get(file);
      await panel.waitForSelector(WA_A);
      const board = await tab(browser, boardUrl(file));
      await panel.bringToFront();
      await panel.click(WA_A);
      const follows = await board.waitForFunction(() => S.bout.sc.a.wa === 1, { timeout: 15000, polling: 100 })
        .then(() => true, () => false);
      seen.push([path.basename(path.dirname(path.dirname(file))), follows,
        await board.evaluate(() => location.href) === await panel.evaluate(() => location.href) + '#tablo',
        panel.errors.concat(board.errors)]);
    }
    assert.deepEqual(seen, FOLDERS.map(name => [name, true, true, []]));
  } finally {
    await browser.close();
    fs.rmSync(files.root, { recursive: true, force: true });
  }
});

// The address as the installer once wrote it (every byte but A-Z a-z 0-9 - . _ ~ escaped):
// Firefox gives it a storage of its own, and the board there says it hears no panel
// until a panel opens at that same spelling.
test('Firefox: a board at another spelling of the address says it hears no panel, until one speaks', async () => {
  const made = pagesIn(['Соревнования (татами 1)']);
  const [file] = made;
  const old = 'file://' + [...Buffer.from(file)].map(b => {
    const c = String.fromCharCode(b);
    return /[A-Za-z0-9\-._~/]/.test(c) ? c : '%' + b.toString(16).toUpperCase().padStart(2, '0');
  }).join('');
  const browser = await ff.launch({ args: [file] });
  try {
    const [panel] = (await panelsFromPaths(browser, [file])).values();
    const board = await tab(browser, old + '#tablo');
    await panel.bringToFront();
    await panel.click(WA_A);
    await board.waitForSelector('#nolink', { timeout: 10000 });
    assert.deepEqual(await board.evaluate(() => [S.bout.sc.a.wa, document.getElementById('nolink').textContent]),
      [0, 'Нет связи с пультом. Откройте табло кнопкой «Табло в новом окне» на пульте, в том же браузере']);
    await tab(browser, old);
    await board.waitForFunction(() => !document.getElementById('nolink'), { polling: 100 });
    assert.deepEqual(panel.errors.concat(board.errors), []);
  } finally {
    await browser.close();
    fs.rmSync(made.root, { recursive: true, force: true });
  }
});

test('Firefox: Space on a focused button presses it; the protocol lays out its numbered A4 sheets', () => fresh(async ctx => {
  const page = await tab(ctx, h.PAGE_URL + '#nastroyki');
  await page.type('#roster', 'Волков Ян, 2012, М, 42\nЗайцев Лев, 2012, М, 42');
  await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => document.activeElement.outerHTML.slice(0, 60));
  await page.keyboard.press(' ');
  assert.deepEqual(await page.evaluate(() => [S.ath.length, S.bout.time.run, document.activeElement === document.body]), [2, false, true],
    'Tab went to ' + focused);
  await page.keyboard.press(' ');
  assert.equal(await page.evaluate(() => S.bout.time.run), true, 'with no control focused Space runs the clock');
  // The print window's sheets laid out in Firefox's own letters and metrics, in a frame of
  // the page's origin (the print command itself is Firefox's).
  const laid = await page.evaluate(async () => {
    S.cats = Array.from({ length: 10 }, (x, c) => ({ id: 'c' + c, title: 'Юноши ' + (30 + 2 * c) + ' кг', n: 2 }));
    S.prot = Array.from({ length: 300 }, (x, i) => ({ no: i + 1, cat: 'c' + (i % 10), title: '', win: 'a', why: 'Waza-ari awasete ippon',
      reg: 90000, gold: 0, gs: false, note: i % 25 ? '' : 'травма', ended: 0,
      a: { name: 'Константинопольский Максимилиан', club: 'Самбо-70', sum: '0–2–0', pen: 1 }, b: { name: 'Ли Ян', club: '', sum: '0–0–0', pen: 0 } }));
    const f = document.createElement('iframe');
    f.style.cssText = 'width:900px;height:600px';
    document.body.append(f);
    const doc = f.contentDocument;
    doc.open();
    doc.write(protPrintHtml());
    doc.close();
    void doc.body.offsetHeight;
    await doc.fonts.ready;
    const n = protPages(doc);
    const sheets = [...doc.querySelectorAll('.sheet')];
    return { n, rows: doc.querySelectorAll('.sheet tbody tr:not(.pnote)').length,
      over: sheets.filter(s => s.firstChild.scrollHeight > s.firstChild.clientHeight).length,
      numbers: sheets.map(s => s.lastChild.textContent), more: doc.querySelectorAll('h3').length,
      wide: [...doc.querySelectorAll('.sheet td')].filter(td => td.scrollWidth > td.clientWidth).length };
  });
  assert.ok(laid.n > 5, laid.n + ' sheets');
  assert.deepEqual([laid.rows, laid.over, laid.wide], [300, 0, 0]);
  assert.deepEqual(laid.numbers, Array.from({ length: laid.n }, (x, i) => 'стр. ' + (i + 1) + ' из ' + laid.n));
  assert.ok(laid.more > 10, 'the categories run on under their titles: ' + laid.more + ' titles');
  assert.deepEqual(page.errors, []);
}));

test('Firefox: the judges\' dialog takes its key and keeps the focus inside; T types the clock\'s time', () => fresh(async ctx => {
  const page = await tab(ctx, h.PAGE_URL);
  const win = () => page.evaluate(() => [S.bout.win, !!document.querySelector('#judges[open]')]);
  await page.click('[data-act="manual"]');
  const round = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('Tab');
    round.push(await page.evaluate(() => !!document.activeElement.closest('#judges')));
  }
  assert.deepEqual(round, [true, true, true, true], 'the focus stays in the dialog');
  await page.keyboard.press('KeyC');
  assert.deepEqual(await win(), ['b', false]);
  await page.keyboard.press('Backspace');
  await page.click('[data-act="manual"]');
  await page.keyboard.press('Escape');
  assert.deepEqual(await win(), [null, false], 'Escape decides nothing');
  await page.keyboard.press('KeyT');
  await page.waitForSelector('#clockSet[open] #clockIn');
  await page.keyboard.type('45');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.clk').textContent, !!document.querySelector('#clockSet[open]')]),
    ['0:45', false]);
  assert.deepEqual(page.errors, []);
}));
