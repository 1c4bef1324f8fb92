// The page's modules in Node, without a browser, for the table tests of its pure logic: the
// few browser objects an action touches stand in (a hidden document, storage in memory, the
// operator's answers to confirm and prompt, the toasts), and each case starts from a fresh
// state. What needs a real browser (drawing, events, windows, audio, print) is tested there.
'use strict';
const path = require('path');
const { pathToFileURL } = require('url');

const APP = path.resolve(__dirname, '..');
const toasts = [];
const answers = [];
const store = new Map();

// A hidden window: save() writes at once, nothing is drawn (no screen is handed in).
function stand() {
  const toastEl = { style: {}, set textContent(v) { toasts.push(v); } };
  globalThis.window = globalThis;
  globalThis.document = {
    hidden: true,
    getElementById: id => (id === 'toast' ? toastEl : null),
    querySelector: () => null,
    querySelectorAll: () => [],
    addEventListener() {},
    body: { appendChild() {} },
  };
  globalThis.location = { hash: '', pathname: '/', search: '' };
  globalThis.localStorage = {
    getItem: k => (store.has(k) ? store.get(k) : null),
    setItem: (k, v) => { store.set(k, String(v)); },
    removeItem: k => { store.delete(k); },
  };
  // The operator's answers, in turn; none left reads as a dismissed dialog.
  globalThis.confirm = () => (answers.length ? answers.shift() : false);
  globalThis.prompt = () => (answers.length ? answers.shift() : null);
}

let mods = null;
// Every module of the page by its file name (without ".js"), loaded once per test file.
async function load() {
  if (mods) return mods;
  stand();
  const names = ['record', 'order', 'stored', 'state', 'dispatch', 'sync', 'render', 'clock', 'rules', 'hold', 'roster', 'protocol',
    'sport', 'note', 'backup', 'input', 'act', 'wiring'];
  const got = await Promise.all(names.map(n => import(pathToFileURL(path.join(APP, n + '.js')).href)));
  mods = Object.fromEntries(names.map((n, i) => [n, got[i]]));
  // The calls upward, handed in as the page's start-up hands them in.
  mods.wiring.wireUp();
  return mods;
}

// A fresh state as start-up leaves it, with `top` laid over it and `bout` over its bout.
function fresh(top, bout) {
  const { record, state, clock } = mods;
  const S = Object.assign(record.stateDefaults(), top || {});
  S.bout = Object.assign(record.blank(), bout || {});
  state.setS(S);
  if (!S.bout.time.dur && !S.bout.gsInf) S.bout.time.dur = S.bout.time.left = clock.fullTime(S.bout);
  toasts.length = 0;
  answers.length = 0;
  store.clear();
  return S;
}

function counts(over) {
  return Object.assign({ p4: 0, p2: 0, p1: 0, ip: 0, wa: 0, yu: 0, act: 0, pen: 0, hold: 0, pain: 0 }, over);
}

module.exports = { load, fresh, counts, toasts, answers, store };
