'use strict';
// The page build run as the build runs it, on a copy of the sources with one
// file taken away: it must stop, name the file and write no page.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { STYLES, UNITS, compactCss } = require('./build-page');

const ROOT = path.join(__dirname, '..');

function copyTree(without) {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'page-src-'));
  fs.mkdirSync(path.join(top, 'tools'));
  for (const f of ['build-page.js', 'page-fonts.js']) fs.copyFileSync(path.join(__dirname, f), path.join(top, 'tools', f));
  fs.symlinkSync(path.join(ROOT, 'node_modules'), path.join(top, 'node_modules'));
  fs.cpSync(path.join(ROOT, 'app'), path.join(top, 'app'), { recursive: true });
  if (without) fs.rmSync(path.join(top, 'app', without));
  return top;
}

function build(top) {
  const out = path.join(top, 'out', 'page.html');
  const r = spawnSync(process.execPath, [path.join(top, 'tools', 'build-page.js'), out], { encoding: 'utf8' });
  return { status: r.status, err: r.stderr, built: fs.existsSync(out) ? fs.readFileSync(out, 'utf8') : null };
}

// The page's script is the units without comments and layout whitespace: every
// top-level name they declare must still be there as declared, in the units' order.
test('every style sheet and script unit ends up in the page, in order, without comments', () => {
  const r = build(copyTree());
  assert.equal(r.status, 0, r.err);
  let at = 0;
  for (const name of STYLES) {
    const want = compactCss(fs.readFileSync(path.join(ROOT, 'app', name), 'utf8'));
    const found = r.built.indexOf(want, at);
    assert.ok(found >= at, name + ' is not in the page whole, after the one before it');
    at = found + want.length;
  }
  const script = r.built.slice(r.built.lastIndexOf('<script>'));
  at = 0;
  for (const name of UNITS) {
    const src = fs.readFileSync(path.join(ROOT, 'app', name), 'utf8');
    const names = [...src.matchAll(/^(?:function|const|let) ([A-Za-z_$][\w$]*)/gm)].map(m => m[1]);
    assert.ok(names.length || name === 'main.js', name + ' declares nothing at the top');
    for (const n of names) {
      const m = new RegExp('(?:function|const|let) ' + n.replace(/\$/g, '\\$') + '(?![\\w$])').exec(script.slice(at));
      assert.ok(m, name + ': ' + n + ' is missing or out of order');
      at += m.index;
    }
  }
  assert.ok(!/\/\/ |\/\*/.test(script.replace(/'[^'\n]*'|"[^"\n]*"/g, '')), 'a comment is left in the script');
  assert.ok(!r.built.includes('/*STYLES*/') && !r.built.includes('/*SCRIPT*/'));
});

test('a unit that does not parse stops the build', () => {
  const top = copyTree();
  fs.appendFileSync(path.join(top, 'app', 'clock.js'), '\nfunction broken( {\n');
  const r = build(top);
  assert.equal(r.status, 1);
  assert.match(r.err, /^build-page: .*line \d+ of the joined units/);
  assert.equal(r.built, null);
});

// Style sheets: comments, indentation and blank lines go, the rules stay.
test('compacting a style sheet keeps every rule', () => {
  const css = [
    ['/* why */\n.a { color: red; }\n\n  .b { x: 1; } /* tail */', '.a { color: red; }\n.b { x: 1; }'],
    ['.c {\n  /* two\n lines */\n  y: 2;\n}', '.c {\ny: 2;\n}'],
  ];
  for (const [src, want] of css) assert.equal(compactCss(src), want, JSON.stringify(src));
});

test('a missing style sheet, unit or template stops the build and names the file', () => {
  for (const name of ['narrow.css', 'base.css', 'clock.js', 'main.js', 'page.html']) {
    const r = build(copyTree(name));
    assert.equal(r.status, 1, name);
    assert.match(r.err, new RegExp('missing .*' + name.replace('.', '\\.')), name);
    assert.equal(r.built, null, name + ': no page written');
  }
});

test('the page carries both families cut down to its characters, with their licence, and links nothing', () => {
  const r = build(copyTree());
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
