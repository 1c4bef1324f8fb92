'use strict';
// The page build run as the build runs it, on a copy of the sources, whole or with one
// file taken away or changed: it must build the page, or stop, say why and write none.
const test = require('../app/tests/together').together(4, 'build-page');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { STYLES, ENTRY, compactCss } = require('./build-page');

const ROOT = path.join(__dirname, '..');

function copyTree(without) {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'page-src-'));
  fs.mkdirSync(path.join(top, 'tools'));
  for (const f of ['build-page.js', 'page-fonts.js', 'page-check.js']) fs.copyFileSync(path.join(__dirname, f), path.join(top, 'tools', f));
  fs.symlinkSync(path.join(ROOT, 'node_modules'), path.join(top, 'node_modules'));
  fs.copyFileSync(path.join(ROOT, 'README.md'), path.join(top, 'README.md'));
  fs.cpSync(path.join(ROOT, 'app'), path.join(top, 'app'), { recursive: true });
  if (without) fs.rmSync(path.join(top, 'app', without));
  return top;
}

// The build in a process of its own, waited for without holding up the tests beside it.
function run(args) {
  return new Promise((res, rej) => {
    const p = spawn(process.execPath, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    p.stderr.on('data', d => { stderr += d; });
    p.on('error', rej);
    p.on('close', status => res({ status, stderr }));
  });
}

async function build(top, test) {
  const out = path.join(top, 'out', test ? 'test.html' : 'page.html');
  const r = await run([path.join(top, 'tools', 'build-page.js')].concat(test ? ['--test'] : [], out));
  return { status: r.status, err: r.stderr, built: fs.existsSync(out) ? fs.readFileSync(out, 'utf8') : null };
}

// The build of an unchanged copy, made once for the tests that read the page it writes.
let whole;
const wholeBuild = () => whole || (whole = build(copyTree()));

// The page's script is its modules bundled without comments and layout whitespace:
// every top-level name they declare must still be there as declared, nothing renamed.
test('every style sheet and module ends up in the page, in order, names kept, without comments', async () => {
  const r = await wholeBuild();
  assert.equal(r.status, 0, r.err);
  let at = 0;
  for (const name of STYLES) {
    const want = compactCss(fs.readFileSync(path.join(ROOT, 'app', name), 'utf8'));
    const found = r.built.indexOf(want, at);
    assert.ok(found >= at, name + ' is not in the page whole, after the one before it');
    at = found + want.length;
  }
  const script = r.built.slice(r.built.lastIndexOf('<script>'));
  for (const name of fs.readdirSync(path.join(ROOT, 'app')).filter(n => n.endsWith('.js'))) {
    const src = fs.readFileSync(path.join(ROOT, 'app', name), 'utf8');
    const names = [...src.matchAll(/^(?:function|const|let) ([A-Za-z_$][\w$]*)/gm)].map(m => m[1]);
    assert.ok(names.length || name === ENTRY, name + ' declares nothing at the top');
    for (const n of names) {
      assert.match(script, new RegExp('(?:function|const|let|var) ' + n.replace(/\$/g, '\\$') + '(?![\\w$])'), name + ': ' + n + ' is missing or renamed');
    }
  }
  assert.ok(!/\/\/ |\/\*/.test(script.replace(/'[^'\n]*'|"[^"\n]*"/g, '')), 'a comment is left in the script');
  assert.ok(!r.built.includes('/*STYLES*/') && !r.built.includes('/*SCRIPT*/'));
  // The shipped page carries no test hook.
  assert.ok(!script.includes('__set_') && !script.includes('defineProperty(window'), 'the shipped page has the test hook');
});

// What the build refuses, each on a copy of the sources with one change: a name no module
// defines, a cycle read while loading, any import cycle, an import against the layers, a
// module the layers leave out, another file's binding written, a module that does not
// parse. The message names the file and line, or both files; no page is written.
test('an undefined name, a cycle, an import against the layers, a foreign write or a syntax error stops the build', async () => {
  const cases = [
    ['a misspelt name', { 'rules.js': s => s.replace('  bellScores();\n  return CHANGED;\n}\n\nfunction autoWin', '  bellScore();\n  return CHANGED;\n}\n\nfunction autoWin') },
      /rules\.js:\d+: bellScore is not defined/],
    ['a misspelt global', { 'clock.js': s => s.replace('setTimeout(tickRun, tickIn())', 'setTimeoutt(tickRun, tickIn())') },
      /clock\.js:\d+: setTimeoutt is not defined/],
    // loop.js loads first (clock.js imports it) and reads a constant of clock.js, not set yet
    ['a cycle read while loading', {
      'loop.js': () => "import { TICK_MS } from './clock.js';\nconst LOOP = TICK_MS * 2;\nexport { LOOP };\n",
      'clock.js': s => "import { LOOP } from './loop.js';\n" + s.replace('function startTick() {', 'function startTick() {\n  if (!LOOP) return;'),
    }, /loop\.js:2: TICK_MS of clock\.js is read while loop\.js loads, before clock\.js has loaded/],
    // the same through a function called while loading
    ['a cycle read through a call', {
      'loop.js': () => "import { mmss } from './clock.js';\nconst LOOP = mmss(1000);\nexport { LOOP };\n",
      'clock.js': s => "import { LOOP } from './loop.js';\n" + s.replace('function startTick() {', 'function startTick() {\n  if (!LOOP) return;')
        .replace('function mmss(ms) {', 'function mmss(ms) {\n  if (!TICK_MS) return "";'),
    }, /clock\.js:\d+: TICK_MS of clock\.js is read while loop\.js loads/],
    // the same two modules, nothing read while loading: the import alone is refused
    ['an import cycle', {
      'loop.js': () => "import { mmss } from './clock.js';\nfunction loop() { return mmss(0); }\nexport { loop };\n",
      'clock.js': s => "import { loop } from './loop.js';\n" + s.replace('function startTick() {', 'function startTick() {\n  if (!loop) return;'),
    }, /import cycle: clock\.js → loop\.js → clock\.js/],
    // keys.js stands above wake.js in README's list: no cycle, and still refused
    ['an import from a lower layer', { 'keys.js': s => "import { wakeCard } from './wake.js';\n" + s },
      /keys\.js imports wake\.js, which stands after it in README\.md's list of modules/],
    ['a module the list leaves out', { 'loop.js': () => 'function loop() { return 0; }\nexport { loop };\n' },
      /loop\.js is not in README\.md's list of modules/],
    ['a write of another file\'s binding', { 'tablo.js': s => s.replace('setSndOn(!sndOn);', 'sndOn = !sndOn;') },
      /tablo\.js:\d+: sndOn is written here but belongs to \.\/signals\.js/],
    ['a syntax error', { 'clock.js': s => s + '\nfunction broken( {\n' }, /^build-page: clock\.js: Unexpected token/],
  ];
  for (const [what, edits, want] of cases) {
    const top = copyTree();
    for (const [file, edit] of Object.entries(edits)) {
      const p = path.join(top, 'app', file);
      const before = fs.existsSync(p) ? fs.readFileSync(p, 'utf8') : '';
      const after = edit(before);
      assert.notEqual(after, before, what + ': the edit applies');
      fs.writeFileSync(p, after);
    }
    const r = await build(top);
    assert.equal(r.status, 1, what);
    assert.match(r.err, want, what);
    assert.equal(r.built, null, what + ': no page written');
  }
});

// Every import cycle is named by one path around it, the shortest from its first module; a
// bare import closes one too, and modules that only import downward pass.
test('the module check names each import cycle by a path around it', () => {
  const { checkModules } = require('./page-check');
  // A module importing `x` from each of `deps` (and `bare` for its effect alone), exporting its own.
  const mod = (deps, bare) => deps.map(d => 'import { x as ' + d + " } from './" + d + ".js';\n").join('') +
    (bare ? "import './" + bare + ".js';\n" : '') + 'function x() { return 0; }\nexport { x };\n';
  const fix = files => new Map(Object.entries(files).map(([n, src]) => [n + '.js', src]));
  const cases = [
    ['two modules importing each other', { a: mod(['b']), b: mod(['a']) }, ['a.js → b.js → a.js']],
    ['a ring of three, with a shortcut out of it', { a: mod(['b', 'd']), b: mod(['c']), c: mod(['a']), d: mod([]) },
      ['a.js → b.js → c.js → a.js']],
    ['a bare import closing the ring', { a: mod(['b']), b: mod([], 'a') }, ['a.js → b.js → a.js']],
    ['two rings apart', { a: mod(['b']), b: mod(['a']), c: mod(['d', 'a']), d: mod(['c']) }, ['a.js → b.js → a.js', 'c.js → d.js → c.js']],
    ['layers, no cycle', { a: mod(['b', 'c']), b: mod(['c']), c: mod([]) }, []],
  ];
  for (const [what, files, want] of cases) {
    const { problems } = checkModules(fix(files), 'a.js');
    const got = problems.filter(p => p.startsWith('import cycle: ')).map(p => p.slice(14).replace(/ \(.*$/, ''));
    assert.deepEqual(got.sort(), want, what);
    assert.equal(problems.length, got.length, what + ': ' + problems.join('; '));
  }
});

// The layer order is read from README.md's list alone: entries as items or after a ";",
// wrapped anyhow, and no module named inside an entry's text; an import is checked against it.
test('the layers come from the README\'s list, and an import from a later module is refused by name', () => {
  const { checkModules, layersFrom } = require('./page-check');
  const readme = 'Intro naming `x.js` — before the list.\n- `app/` — the page. The modules stand in\n  layers, thus:\n' +
    '  - `a.js` — the first; it hands in `c.js`;\n  - `b.js` — the second; `c.js` — the third, wrapped;\n    `d.js`\n' +
    '    — the fourth.\n- `tools/` — then `e.js` — after the list.\n';
  assert.deepEqual(layersFrom(readme), ['a.js', 'b.js', 'c.js', 'd.js']);
  assert.deepEqual(layersFrom('no list here'), []);
  assert.deepEqual(layersFrom(fs.readFileSync(path.join(ROOT, 'README.md'), 'utf8')).filter(n => n === 'main.js' || n === 'sport.js'),
    ['sport.js', 'main.js'], 'the README\'s own list: the rules first, the entry last');
  const mod = deps => deps.map(d => "import { x as " + d + " } from './" + d + ".js';\n").join('') + 'function x() { return 0; }\nexport { x };\n';
  const fix = files => new Map(Object.entries(files).map(([n, src]) => [n + '.js', src]));
  const layers = ['a.js', 'b.js', 'c.js'];
  const cases = [
    ['each importing those before it', { a: mod([]), b: mod(['a']), c: mod(['a', 'b']) }, []],
    ['one importing a later one', { a: mod(['c']), b: mod(['a']), c: mod([]) }, ['a.js imports c.js']],
    ['two against the order', { a: mod([]), b: mod(['c']), c: mod(['a']) }, ['b.js imports c.js']],
    ['a module the list lacks', { a: mod([]), b: mod(['a']), c: mod([]), z: mod(['a']) }, ['z.js is not in README.md\'s list']],
    ['a listed module that is gone', { a: mod([]), b: mod(['a']) }, ['README.md lists c.js']],
  ];
  for (const [what, files, want] of cases) {
    const { problems } = checkModules(fix(files), 'a.js', layers);
    assert.deepEqual(problems.map(p => want.find(w => p.startsWith(w)) || p), want, what);
  }
  // no layers given: only cycles and names are checked
  assert.deepEqual(checkModules(fix({ a: mod(['c']), b: mod([]), c: mod([]) }), 'a.js').problems, []);
});

// The test build: every top-level binding of every module on window, a setter for each
// let and function, and what a test sets is what the page's code then uses.
test('the test build puts every top-level binding on window, and setting one reaches the code', async () => {
  const r = await build(copyTree(), true);
  assert.equal(r.status, 0, r.err);
  const html = r.built;
  const script = html.slice(html.lastIndexOf('<script>') + 8, html.lastIndexOf('</script>'));
  // The bundle up to main.js's start-up, which needs a browser: the modules and the hook.
  const cut = script.indexOf('drawScreensWith({');
  assert.ok(cut > 1000, 'the start-up is where it is looked for');
  const win = {};
  new Function('window', 'performance', script.slice(0, cut) + '})()')(win, { now: () => 0 });
  const { moduleInfo } = require('./page-check');
  for (const name of fs.readdirSync(path.join(ROOT, 'app')).filter(n => n.endsWith('.js') && n !== ENTRY)) {
    const m = moduleInfo(fs.readFileSync(path.join(ROOT, 'app', name), 'utf8'), name);
    for (const [n, kind] of m.top) {
      if (kind === 'import') continue;
      const d = Object.getOwnPropertyDescriptor(win, n);
      assert.ok(d && d.get, name + ': ' + n + ' has no getter');
      assert.equal(!!d.set, kind === 'let' || kind === 'function', name + ': ' + n + ' (' + kind + ') has a setter');
    }
  }
  // A set let is what the other modules read; a replaced function is what they call.
  win.S = { dur: 3, bout: null };
  assert.equal(win.fullTime({ gsInf: false, time: { dur: 0 } }), 3000);
  win.num = () => 7;
  assert.equal(win.fullTime({ gsInf: false, time: { dur: 0 } }), 7);
  // A call handed upward (wiring.js) reaches the replacement too.
  win.S = { dur: 3, bout: { log: [] } };
  win.elapsed = () => 4200;
  win.logAdd('a', 'yu');
  assert.equal(win.S.bout.log[0].at, 4200);
});

// Style sheets: comments, indentation and blank lines go, the rules stay.
test('compacting a style sheet keeps every rule', () => {
  const css = [
    ['/* why */\n.a { color: red; }\n\n  .b { x: 1; } /* tail */', '.a { color: red; }\n.b { x: 1; }'],
    ['.c {\n  /* two\n lines */\n  y: 2;\n}', '.c {\ny: 2;\n}'],
  ];
  for (const [src, want] of css) assert.equal(compactCss(src), want, JSON.stringify(src));
});

test('a missing style sheet, module or template stops the build and names the file', async () => {
  for (const name of ['narrow.css', 'base.css', 'clock.js', 'main.js', 'page.html']) {
    const r = await build(copyTree(name));
    assert.equal(r.status, 1, name);
    assert.match(r.err, new RegExp('missing .*' + name.replace('.', '\\.')), name);
    assert.equal(r.built, null, name + ': no page written');
  }
});

test('the page carries both families cut down to its characters, with their licence, and links nothing', async () => {
  const r = await wholeBuild();
  assert.equal(r.status, 0, r.err);
  const faces = r.built.match(/@font-face\{[^}]*\}/g) || [];
  assert.deepEqual(faces.map(f => /font-family:"([^"]+)"/.exec(f)[1]), ['Golos Text', 'Golos Text', 'Oswald', 'Oswald']);
  const files = ['golos-text/files/golos-text-cyrillic', 'golos-text/files/golos-text-latin', 'oswald/files/oswald-cyrillic', 'oswald/files/oswald-latin'];
  faces.forEach((f, i) => {
    const m = /src:url\(data:font\/woff2;base64,([A-Za-z0-9+/=]+)\) format\("woff2"\);unicode-range:([^;}]+)/.exec(f);
    assert.ok(m, f.slice(0, 120));
    const data = Buffer.from(m[1], 'base64');
    assert.equal(data.subarray(0, 4).toString('latin1'), 'wOF2');
    const src = fs.statSync(path.join(ROOT, 'node_modules/@fontsource-variable', files[i] + '-wght-normal.woff2')).size;
    assert.ok(data.length < src * 0.85, files[i] + ': ' + data.length + ' of ' + src + ' bytes');
  });
  // Cyrillic faces: А–я with Ё ё and №; Latin faces: printable ASCII and the dashes.
  assert.match(faces[0], /unicode-range:U\+0401,.*U\+0410-044F,U\+0451,.*U\+2116\}/);
  assert.match(faces[3], /unicode-range:U\+0020-007E,.*U\+2013-2014,/);
  for (const line of ['Copyright 2019 The Golos Text Project Authors', 'Copyright 2016 The Oswald Project Authors',
    'SIL OPEN FONT LICENSE Version 1.1']) assert.ok(r.built.includes(line), line);
  assert.equal(r.built.split('SIL OPEN FONT LICENSE Version 1.1').length, 2, 'the licence text once');
  assert.doesNotMatch(r.built, /<link|@import|url\((?!data:)/);
});

test('code point lists become compact unicode ranges and back', () => {
  const { formatRange, parseRange } = require('./page-fonts');
  const cases = [
    [[0x20], 'U+0020'],
    [[0x20, 0x21, 0x22, 0x7e], 'U+0020-0022,U+007E'],
    [[0x401, 0x410, 0x411, 0x2116], 'U+0401,U+0410-0411,U+2116'],
  ];
  for (const [points, text] of cases) {
    assert.equal(formatRange(points), text);
    assert.deepEqual([...parseRange(text)], points);
  }
  assert.deepEqual([...parseRange('u+00a0-00A2, U+0401')], [0xa0, 0xa1, 0xa2, 0x401]);
  assert.throws(() => parseRange('U+04G0'), /unreadable unicode range/);
});
