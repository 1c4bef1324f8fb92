// The panel's keys, through the real panel in Chromium: each physical key with or without
// Shift runs its button's action for its side, whichever layout types which letter.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./harness');
const test = h.together(4, 'keys');
const k = require('./core-kit');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

// code, Shift, what it types in the Latin and in the Russian layout, the button it runs:
// action, side, score key and step as the button carries them
const MAP = [
  ['KeyQ', 0, 'q', 'й', 'sc a ip 1'],
  ['KeyQ', 1, 'Q', 'Й', 'sc a ip -1'],
  ['KeyW', 0, 'w', 'ц', 'sc a wa 1'],
  ['KeyW', 1, 'W', 'Ц', 'sc a wa -1'],
  ['KeyE', 0, 'e', 'у', 'sc a yu 1'],
  ['KeyE', 1, 'E', 'У', 'sc a yu -1'],
  ['KeyR', 0, 'r', 'к', 'sc a pen 1'],
  ['KeyR', 1, 'R', 'К', 'sc a pen -1'],
  ['KeyF', 0, 'f', 'а', 'hold a'],
  ['KeyZ', 1, 'Z', 'Я', 'clean a'],
  ['KeyX', 1, 'X', 'Ч', 'submit a'],
  ['KeyP', 0, 'p', 'з', 'sc b ip 1'],
  ['KeyP', 1, 'P', 'З', 'sc b ip -1'],
  ['KeyO', 0, 'o', 'щ', 'sc b wa 1'],
  ['KeyO', 1, 'O', 'Щ', 'sc b wa -1'],
  ['KeyI', 0, 'i', 'ш', 'sc b yu 1'],
  ['KeyI', 1, 'I', 'Ш', 'sc b yu -1'],
  ['KeyU', 0, 'u', 'г', 'sc b pen 1'],
  ['KeyU', 1, 'U', 'Г', 'sc b pen -1'],
  ['KeyJ', 0, 'j', 'о', 'hold b'],
  ['Slash', 1, '?', ',', 'clean b'],
  ['Period', 1, '>', 'Ю', 'submit b'],
  ['Backspace', 0, 'Backspace', 'Backspace', 'undo'],
  // A slip onto a decision's key without Shift, Shift on a key without a take-back,
  // Golden Score without the tie line, keys of no action.
  ['KeyZ', 0, 'z', 'я', ''],
  ['KeyX', 0, 'x', 'ч', ''],
  ['Slash', 0, '/', '.', ''],
  ['Period', 0, '.', 'ю', ''],
  ['KeyF', 1, 'F', 'А', ''],
  ['KeyG', 0, 'g', 'п', ''],
  ['KeyS', 0, 's', 'ы', ''],
  ['Backspace', 1, 'Backspace', 'Backspace', ''],
];

// Mid-bout with the clock running, scores on both sides and one undo snapshot.
function base() {
  const sc = { a: { wa: 1, yu: 1, pen: 1 }, b: { wa: 1, yu: 1, pen: 1 } };
  const b = k.boutRec({ sc, time: { dur: 120000, left: 100000, run: true, at: k.T0 } });
  b.undo = [JSON.stringify({ sc: b.sc, win: null, winWhy: '', hold: null, log: [], time: b.time })];
  return b;
}

// Records each action the dispatch runs, with what the element carries, then runs it.
const SPY = () => {
  window.__ran = [];
  for (const n of Object.keys(ACTS)) {
    const f = ACTS[n];
    ACTS[n] = (el, s, d) => {
      __ran.push([n, s, el.getAttribute('data-k'), n === 'sc' ? d : null].filter(x => x != null).join(' '));
      return f(el, s, d);
    };
  }
};

// A real key press as Chromium gets it from the keyboard: physical code, the layout's
// character, Shift, and auto-repeat.
async function key(cdp, code, shift, ch, repeat) {
  const ev = { code, key: ch, modifiers: shift ? 8 : 0, autoRepeat: !!repeat };
  const text = ch.length === 1 ? { type: 'keyDown', text: ch } : { type: 'rawKeyDown' };
  await cdp.send('Input.dispatchKeyEvent', Object.assign({}, ev, text));
  await cdp.send('Input.dispatchKeyEvent', Object.assign({}, ev, { type: 'keyUp' }));
}

async function panel(stored) {
  const { ctx, page } = await k.fresh(browser, '', stored);
  return { ctx, page, cdp: await ctx.newCDPSession(page) };
}

const setBout = (page, b) => page.evaluate(x => { S.bout = x; save(); render(); }, b);

test('the key map: each key and Shift run their button for their side, in either layout', async () => {
  const { ctx, page, cdp } = await panel();
  await page.evaluate(SPY);
  for (const layout of [2, 3]) {
    for (const row of MAP) {
      await setBout(page, base());
      await page.evaluate(() => { __ran = []; });
      await key(cdp, row[0], row[1], row[layout]);
      assert.deepEqual(await page.evaluate(() => __ran), row[4] ? [row[4]] : [],
        row[0] + (row[1] ? ' + Shift' : '') + ' typing ' + row[layout]);
    }
  }
  // What a key ran changed the bout as the button does: undo took back the last snapshot.
  await setBout(page, base());
  await key(cdp, 'KeyE', 0, 'у');
  await key(cdp, 'KeyU', 0, 'г');
  await key(cdp, 'KeyI', 1, 'Ш');
  let b = await k.bout(page);
  assert.deepEqual([b.sc.a.yu, b.sc.b.pen, b.sc.b.yu, b.undo.length], [2, 2, 0, 4]);
  await key(cdp, 'Backspace', 0, 'Backspace');
  b = await k.bout(page);
  assert.deepEqual([b.sc.a.yu, b.sc.b.pen, b.sc.b.yu, b.undo.length], [2, 2, 1, 3]);
  // Golden Score takes its key only from the tie line at the end of a level bout.
  await setBout(page, k.boutRec({ time: { dur: 120000, left: 0, run: false, at: 0 } }));
  await key(cdp, 'KeyG', 0, 'п');
  assert.equal((await k.bout(page)).gsInf, true);
  assert.match(await k.toastText(page), /^Golden Score: /);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('held keys, fields, lists, dialogs, the settings tab and the scoreboard take no score', async () => {
  const { ctx, page, cdp } = await panel(k.paired());
  const yu = async () => { const b = await k.bout(page); return [b.sc.a.yu, b.sc.b.yu]; };
  await key(cdp, 'KeyE', 0, 'у');
  await key(cdp, 'KeyE', 0, 'у', true);
  await key(cdp, 'KeyE', 0, 'у', true);
  assert.deepEqual(await yu(), [1, 0], 'a held key: one Yuko');
  // Kept from the browser: the repeats, and a decision key without its Shift ("/" opens
  // Firefox's quick find); a key of no action is left alone.
  assert.deepEqual(await page.evaluate(() => [['KeyE', true], ['Slash', false], ['KeyS', false]].map(([code, repeat]) => {
    const ev = new KeyboardEvent('keydown', { code, repeat, cancelable: true, bubbles: true });
    document.body.dispatchEvent(ev);
    return ev.defaultPrevented;
  })), [true, true, false]);
  await page.click('#secnote');
  await key(cdp, 'KeyI', 0, 'ш');
  assert.equal(await page.inputValue('#secnote'), 'ш');
  await page.focus('#selA');
  await key(cdp, 'KeyI', 0, 'ш');
  await page.evaluate(() => document.body.insertAdjacentHTML('beforeend', '<dialog open><button id="dlg">x</button></dialog>'));
  await page.focus('#dlg');
  await key(cdp, 'KeyI', 0, 'ш');
  await page.evaluate(() => { document.querySelector('dialog').remove(); location.hash = 'nastroyki'; });
  await page.waitForSelector('#mm');
  await key(cdp, 'KeyI', 0, 'ш');
  assert.deepEqual(await yu(), [1, 0], 'no score from a field, a list, a dialog or the settings tab');

  const tablo = await k.open(ctx, 'tablo', undefined, true);
  await tablo.waitForFunction(() => S.bout.sc.a.yu === 1);
  const seq = await tablo.evaluate(() => S.seq);
  const tcdp = await ctx.newCDPSession(tablo);
  for (const [c, ch] of [['KeyE', 'e'], ['KeyF', 'f'], ['Backspace', 'Backspace'], ['Space', ' ']]) await key(tcdp, c, 0, ch);
  assert.deepEqual(await tablo.evaluate(() => [S.seq, S.bout.sc.a.yu, S.bout.undo.length, S.bout.time.run]), [seq, 1, 1, false]);
  await ctx.close();
});

test('a refusal by key is the button\'s own message; a decided bout takes nothing from either', async () => {
  const { ctx, page, cdp } = await panel();
  const both = async (code, sel) => {
    await key(cdp, code, 0, code === 'Backspace' ? code : 'а');
    const byKey = await k.toastText(page);
    await page.evaluate(() => toast(''));
    await page.click(sel);
    return [byKey, await k.toastText(page)];
  };
  assert.deepEqual(await both('KeyF', '.pside.a [data-act="hold"]'),
    ['Удержание считается во время схватки', 'Удержание считается во время схватки']);
  assert.deepEqual(await both('Backspace', '[data-act="undo"]'), ['Отменять нечего', 'Отменять нечего']);
  await setBout(page, k.boutRec({ win: 'b', winWhy: 'Yuko' }));
  await page.evaluate(() => toast(''));
  const seq = await page.evaluate(() => S.seq);
  for (const c of ['KeyE', 'KeyR', 'KeyF', 'KeyP']) await key(cdp, c, 0, 'x');
  await key(cdp, 'KeyZ', 1, 'Z');
  assert.deepEqual([await page.evaluate(() => S.seq), await k.toastText(page)], [seq, '']);
  await ctx.close();
});

// The legend: the sided keys under their buttons' names, the rest in lines; the same in
// the settings help and, with the Russian letters of the same keys, in README.txt.
const LEGEND = [
  ['Клавиши', 'Ippon', 'Waza-ari', 'Yuko', 'Shido', 'Osaekomi', 'Ippon — победа', 'Hansoku-make'],
  ['Белый', 'Q', 'W', 'E', 'R', 'F', 'Shift+Z', 'Shift+X'],
  ['Синий', 'P', 'O', 'I', 'U', 'J', 'Shift+/', 'Shift+.'],
];
// The MAP row of a key as the legend writes it ("Shift+/").
function mapRow(cap) {
  const c = cap.replace('Shift+', '');
  const code = c === '/' ? 'Slash' : c === '.' ? 'Period' : 'Key' + c;
  return MAP.find(m => m[0] === code && m[1] === (c === cap ? 0 : 1));
}
const LINES = ['Shift + клавиша оценки — снять её (−)', 'G — Golden Score', 'T — ввести время', 'Backspace — отменить действие'];

test('the legend on the panel, in the settings help and in README.txt shows the key map', async () => {
  const { ctx, page } = await panel();
  const legend = sel => page.$eval(sel, el => ({
    rows: [...el.querySelectorAll('tr')].map(tr => [...tr.children].map(c => c.textContent)),
    lines: [...el.querySelectorAll('span')].map(s => s.textContent),
    muted: el.classList.contains('muted'),
  }));
  const want = { rows: LEGEND, lines: LINES, muted: true };
  assert.deepEqual(await legend('.foot + .keyleg'), want);
  // A key the legend names runs its column's button (MAP is what the keys run).
  const ACT = { Ippon: 'sc * ip 1', 'Waza-ari': 'sc * wa 1', Yuko: 'sc * yu 1', Shido: 'sc * pen 1', Osaekomi: 'hold *',
    'Ippon — победа': 'clean *', 'Hansoku-make': 'submit *' };
  for (let i = 1; i < LEGEND[0].length; i++) {
    for (const [r, s] of [[1, 'a'], [2, 'b']]) {
      assert.equal(mapRow(LEGEND[r][i])[4], ACT[LEGEND[0][i]].replace('*', s), LEGEND[r][i]);
    }
  }
  await page.evaluate(() => { location.hash = 'nastroyki'; });
  await page.waitForSelector('#mm');
  assert.deepEqual(await legend('.mcard:first-of-type .keyleg'), want);
  await ctx.close();

  const readme = fs.readFileSync(path.join(__dirname, '../../installer/assets/app/README.txt'), 'utf8').split('\n');
  const at = readme.findIndex(l => /^ {3}Клавиши {2,}белый {2,}синий$/.test(l));
  assert.ok(at > 0, 'the key table in README.txt');
  const ru = cap => cap + ' (' + mapRow(cap.replace('Shift+', ''))[3].toUpperCase() + ')';
  const rows = readme.slice(at + 1, at + LEGEND[0].length).map(l => l.trim().split(/ {2,}/));
  assert.deepEqual(rows, LEGEND[0].slice(1).map((t, i) => [t, ru(LEGEND[1][i + 1]), ru(LEGEND[2][i + 1])]));
  assert.match(readme[at + LEGEND[0].length], /^ {3}Golden Score {2,}G \(П\) — кнопка «Продолжить»/);
  assert.match(readme[at + LEGEND[0].length + 1], /^ {3}Время {2,}T \(Е\) — поле для времени, как щелчок по часам/);
  assert.match(readme[at + LEGEND[0].length + 2], /^ {3}Отменить {2,}Backspace — кнопка «Отменить действие»/);
});

// Once the keys stayed with a field until it was clicked away, and the remarks lay under
// the note, below the fold of a laptop.
test('Escape leaves the remarks and every field of the panel; the remarks stand in sight beside the clock and scores', async () => {
  for (const [w, hh] of [[1366, 768], [1366, 650], [1920, 1080]]) {
    const ctx = await h.newContext(browser, { viewport: { width: w, height: hh } });
    const page = await k.open(ctx, '', k.paired());
    const cdp = await ctx.newCDPSession(page);
    const inView = await page.evaluate(() => ['#secnote', '.clockrow .clk', '.pside.a .vals', '.pside.b .vals', '.mainbtn'].map(q => {
      const r = document.querySelector(q).getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
    }));
    assert.deepEqual(inView, [true, true, true, true, true], w + '×' + hh);
    assert.match(await page.textContent('.secta'), /Esc — выйти из поля/);
    await page.click('#secnote');
    await key(cdp, 'KeyI', 0, 'ш');
    await key(cdp, 'Space', 0, ' ');
    await key(cdp, 'Escape', 0, 'Escape');
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true, 'the field let go');
    await key(cdp, 'KeyI', 0, 'ш');
    await key(cdp, 'Space', 0, ' ');
    assert.equal(await page.inputValue('#secnote'), 'ш ');
    const b = await k.bout(page);
    assert.deepEqual([b.sc.b.yu, b.time.run, b.note], [1, true, 'ш '], 'the keys act again');
    assert.deepEqual(await page.evaluate(() => scrollY), 0, 'nothing scrolled');
    await ctx.close();
  }
  // The other fields: the pair card's lists, the settings' inputs and the roster.
  const { ctx, page, cdp } = await panel(k.paired());
  for (const [hash, sel] of [['', '#selA'], ['nastroyki', '#mm'], ['nastroyki', '#roster'], ['nastroyki', '#one_n']]) {
    await page.evaluate(x => { location.hash = x; }, hash);
    await page.waitForSelector(sel);
    await page.focus(sel);
    await key(cdp, 'Escape', 0, 'Escape');
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true, sel);
  }
  await ctx.close();
  // One column (a narrow window): the remarks back under the note.
  const narrow = await h.newContext(browser, { viewport: { width: 900, height: 900 } });
  const np = await k.open(narrow, '', k.paired());
  const [note, rem] = await np.evaluate(() => ['.secnote .leg', '#secnote'].map(q => document.querySelector(q).getBoundingClientRect().top));
  assert.ok(rem > note, 'remarks under the note: ' + rem + ' > ' + note);
  await narrow.close();
});

// Once Space on a focused button started the clock and pressed nothing: typed roster, Tab
// to «Загрузить список», Space, nothing loaded and the clock running.
test('Space and Enter on a focused button press it; it gives the keys back, and Tab goes on from it', async () => {
  const { ctx, page } = await panel(k.paired());
  const at = () => page.evaluate(() => {
    const el = document.activeElement;
    return el === document.body ? 'body' : el.getAttribute('data-act') + (el.getAttribute('data-d') || '');
  });
  const run = () => page.evaluate(() => S.bout.time.run);
  await page.click('[data-go=nastroyki]');
  await page.fill('#roster', 'Волков Ян, 2012, М, 42\nЗайцев Лев, 2012, М, 42');
  await page.keyboard.press('Tab');
  assert.equal(await at(), 'load');
  page.once('dialog', d => d.accept());
  await page.keyboard.press('Space');
  assert.deepEqual([await page.evaluate(() => S.ath.length), await run(), await k.toastText(page)], [2, false, 'Загружено: 2']);
  assert.equal(await at(), 'body', 'the pressed button gives its focus back');
  await page.keyboard.press('Tab');
  assert.equal(await at(), 'loadAdd', 'and the next Tab goes on from it');
  await page.keyboard.press('Escape');
  assert.equal(await at(), 'body', 'Escape gives the keys back from a button');
  await page.keyboard.press('Space');
  assert.equal(await run(), true, 'Space with no control focused runs the clock');
  await page.keyboard.press('Space');
  assert.equal(await run(), false);

  // On the panel: Enter and Space on +10, each one correction, the clock left standing.
  await page.click('[data-go=pult]');
  await page.focus('[data-act="t"][data-d="1"]');
  await page.keyboard.press('Tab');
  assert.equal(await at(), 't10');
  await page.keyboard.press('Enter');
  assert.deepEqual([await k.clockText(page), await run(), await at()], ['2:10', false, 'body']);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  assert.equal(await at(), 't10', 'Tab order kept across the redraw');
  await page.keyboard.press('Space');
  assert.deepEqual([await k.clockText(page), await run()], ['2:20', false]);
  await page.keyboard.press('Space');
  assert.equal(await run(), true);
  await page.keyboard.press('Space');
  // A redraw the button's own press did not make (a key's score, another window's state)
  // leaves the keyboard on it: Space then presses it, not the clock.
  await page.focus('[data-act="t"][data-d="1"]');
  await page.keyboard.press('Tab');
  assert.equal(await at(), 't10');
  await page.keyboard.press('KeyE');
  await page.evaluate(() => { S.bout.sc.b.yu = 2; save(); render(); });
  assert.deepEqual([await at(), (await k.bout(page)).sc.a.yu], ['t10', 1]);
  await page.keyboard.press('Space');
  assert.deepEqual([await k.clockText(page), await run(), await at()], ['2:30', false, 'body']);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});
