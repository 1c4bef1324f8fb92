'use strict';
// The dispatcher against the modules in Node: every operator action saves at most once and
// draws at most once, whatever it sets off inside (a score that decides, a hold stopped
// past the bell), and nothing for a refusal; an own action another window's state lacks is
// applied again on it only where its entry in the action table lets it.
const test = require('node:test');
const assert = require('node:assert/strict');
const k = require('./node-kit');

// What a save sets off and what the screen draws, counted.
async function counted() {
  const m = await k.load();
  const n = { posts: 0, draws: 0 };
  m.state.stateWith({ postState: () => { n.posts++; }, durSave() {} });
  globalThis.document.documentElement = { classList: { contains: () => false, remove() {} } };
  m.render.drawScreensWith({ pult: () => { n.draws++; }, tablo: () => { n.draws++; } });
  return { m, n };
}

// A press of the button that names `act`, as a click runs it (input.js, actOn).
function press(m, act, side, key, d) {
  const attrs = { 'data-k': key || null };
  const el = { getAttribute: a => (a in attrs ? attrs[a] : null) };
  m.dispatch.doAct(act, () => m.input.ACTS[act](el, side || null, d === undefined ? 1 : d));
}

test('one save and one draw per action, one for a decision too; none for a refusal', async t => {
  const { m, n } = await counted();
  const wall = Date.now();
  t.mock.method(Date, 'now', () => wall);
  const run = (left, ago) => ({ dur: 120000, left: left, run: true, at: m.clock.now() - ago });
  const ROWS = [
    // what, the bout, the operator's answers, the action, saves (draws alike), what then stands
    ['a deciding Ippon', {}, [], () => press(m, 'sc', 'a', 'ip'), 1, b => b.win === 'a' && b.winWhy === 'Ippon'],
    ['the third Shido', { sc: { a: k.counts({ pen: 2 }), b: k.counts() } }, [], () => press(m, 'sc', 'a', 'pen'), 1,
      b => b.win === 'b'],
    ['the second Waza-ari', { sc: { a: k.counts(), b: k.counts({ wa: 1 }) } }, [], () => press(m, 'sc', 'b', 'wa'), 1,
      b => b.win === 'b'],
    ['a Yuko in Golden Score', { gs: true, gsInf: true }, [], () => press(m, 'sc', 'b', 'yu'), 1, b => b.win === 'b'],
    ['a clean win by its button', {}, [], () => press(m, 'clean', 'b'), 1, b => b.win === 'b'],
    // the hold's score, the end of the time and the bell's decision, all in one stop
    ['the clock stopped past the bell while a hold runs', { time: run(1000, 5000), hold: 'a', holdFrom: m.clock.now() - 12000 },
      [], () => press(m, 'go'), 1, b => !b.time.run && b.hold === null && b.sc.a.wa === 1 && b.win === 'a'],
    ['a hold stopped by its button', { time: run(60000, 1000), hold: 'b', holdFrom: m.clock.now() - 6000 }, [],
      () => press(m, 'hold', 'b'), 1, b => b.hold === null && b.sc.b.yu === 1],
    ['the judges\' decision given', {}, [], () => press(m, 'judges', 'b'), 1, b => b.win === 'b' && b.winWhy === 'Решение судей'],
    ['a score on a decided bout', { win: 'a', winWhy: 'Ippon' }, [], () => press(m, 'sc', 'b', 'yu'), 0, b => b.sc.b.yu === 0],
    ['a take-back from 0', {}, [], () => press(m, 'sc', 'a', 'wa', -1), 0, b => b.sc.a.wa === 0],
    ['undo with nothing to undo', {}, [], () => press(m, 'undo'), 0, () => k.toasts.at(-1) === 'Отменять нечего'],
    ['a draw by the judges where the age group has none', {}, [], () => press(m, 'judges', 'draw'), 0, b => b.win === null],
    ['a begun bout kept by its question', { log: [{ e: 'hajime', at: 0 }] }, [false], () => press(m, 'next'), 0,
      b => b.log.length === 1],
    ['a start without a pair', {}, [], () => press(m, 'startBout'), 0, () => k.toasts.at(-1) === 'Выберите обоих участников'],
  ];
  for (const [what, bout, answers, act, saves, then] of ROWS) {
    k.fresh({ seq: 5 }, bout);
    k.answers.push(...answers);
    n.posts = n.draws = 0;
    act();
    assert.deepEqual([m.state.S.seq, n.posts, n.draws], [5 + saves, saves, saves], what + ': saves, posts, draws');
    assert.ok(then(m.state.S.bout), what + ': ' + JSON.stringify(m.state.S.bout).slice(0, 300));
    if (saves) assert.equal(JSON.parse(k.store.get(m.sport.KEY)).seq, 5 + saves, what + ': the save stored');
  }
});

// Those that save or draw otherwise keep their way: remarks typed are saved and not drawn
// (the caret stays), a restored file is saved by its own write and drawn, the wipe's whole
// write follows its save.
test('remarks save without a draw, a restored file and the wipe save once their own way', async () => {
  const { m, n } = await counted();
  const file = JSON.stringify(Object.assign(m.record.stateDefaults(), { dur: 180, seq: 77, ath: [{ id: 'a1', name: 'Иванов' }] }));
  const ROWS = [
    ['remarks after the pause', [], () => { m.note.noteInput('травма'); m.note.noteFlush(); }, 1, 0,
      () => m.state.S.bout.note === 'травма'],
    ['a restored file', [true], async () => {
      m.backup.backupChosen({ files: [{ text: () => Promise.resolve(file) }], value: 'копия.json' });
      await new Promise(r => setImmediate(r));
    }, 1, 1, () => m.state.S.dur === 180 && m.state.S.ath.length === 1],
    ['a restore not confirmed', [false], async () => {
      m.backup.backupChosen({ files: [{ text: () => Promise.resolve(file) }], value: 'копия.json' });
      await new Promise(r => setImmediate(r));
    }, 0, 0, () => m.state.S.dur === 120],
    ['everything wiped', [true], () => press(m, 'wipeAll'), 1, 1,
      () => m.state.S.dur === 120 && !k.store.has(m.stored.LIVE_KEY) && JSON.parse(k.store.get(m.sport.KEY)).seq === 6],
  ];
  for (const [what, answers, act, saves, draws, then] of ROWS) {
    k.fresh({ seq: 5, dur: 120 });
    k.store.set(m.stored.LIVE_KEY, '{}');
    k.answers.push(...answers);
    n.posts = n.draws = 0;
    await act();
    assert.deepEqual([m.state.S.seq, n.posts, n.draws], [5 + saves, saves, draws], what + ': saves, posts, draws');
    assert.ok(then(), what);
  }
});

// Another window's later state that lacks an own action gets it again only where the entry
// of the action table lets it: a bout action on the same bout alone, and a toggle only while
// what it toggles stands as it did; anything else on any state.
test('an own action a later state lacks is applied again as its table entry says', async () => {
  const { m } = await counted();
  const { ACTS } = m.input;
  const { CHANGED } = m.act;
  // Added to the table alone, as a new action would be.
  const mark = () => { m.state.S.bout.note += 'z'; return CHANGED; };
  mark.bout = true;
  ACTS.mark = mark;
  ACTS.rename = () => { m.state.S.mat = 'Татами 2'; return CHANGED; };
  const ROWS = [
    // what, the action, the later state's bout: the same one?, its clock running?, applied again?
    ['a bout action, the same bout', 'mark', true, false, true],
    ['a bout action, another bout', 'mark', false, false, false],
    ['the clock\'s toggle, the same bout as it stood', 'go', true, false, true],
    ['the clock\'s toggle, the same bout, started meanwhile', 'go', true, true, false],
    ['an action on no bout, another bout', 'rename', false, false, true],
  ];
  for (const [what, act, same, running, again] of ROWS) {
    const S = k.fresh({ seq: 5, bid: 'b1' });
    press(m, act);
    const mine = S.acts[m.order.WIN_ID];
    assert.equal(m.state.S.seq, 6, what + ': saved');
    const theirs = JSON.parse(JSON.stringify(Object.assign(m.record.stateDefaults(), {
      seq: 7, from: 'wother', auto: false, bid: same ? 'b1' : 'b2', acts: { [m.order.WIN_ID]: mine - 1 } })));
    theirs.bout.time = { dur: 120000, left: 120000, run: running, at: m.clock.now() };
    m.sync.syncOffer(theirs);
    const s = m.state.S;
    const done = { mark: s.bout.note === 'z', go: s.bout.time.run !== running, rename: s.mat === 'Татами 2' }[act];
    assert.deepEqual([done, s.seq], [again, again ? 8 : 7], what);
  }
});
