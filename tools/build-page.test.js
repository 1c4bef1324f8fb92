'use strict';
// The page build run as the build runs it, on a copy of the sources with one
// file taken away: it must stop, name the file and write no page.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { STYLES, UNITS } = require('./build-page');

const ROOT = path.join(__dirname, '..');

function copyTree(without) {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'page-src-'));
  fs.mkdirSync(path.join(top, 'tools'));
  fs.copyFileSync(path.join(__dirname, 'build-page.js'), path.join(top, 'tools', 'build-page.js'));
  fs.cpSync(path.join(ROOT, 'app'), path.join(top, 'app'), { recursive: true });
  if (without) fs.rmSync(path.join(top, 'app', without));
  return top;
}

function build(top) {
  const out = path.join(top, 'out', 'page.html');
  const r = spawnSync(process.execPath, [path.join(top, 'tools', 'build-page.js'), out], { encoding: 'utf8' });
  return { status: r.status, err: r.stderr, built: fs.existsSync(out) ? fs.readFileSync(out, 'utf8') : null };
}

test('every style sheet and script unit ends up in the page', () => {
  const r = build(copyTree());
  assert.equal(r.status, 0, r.err);
  for (const name of [...STYLES, ...UNITS]) {
    const src = fs.readFileSync(path.join(ROOT, 'app', name), 'utf8');
    assert.ok(r.built.includes(src), name + ' is not in the page whole');
  }
  assert.ok(!r.built.includes('/*STYLES*/') && !r.built.includes('/*SCRIPT*/'));
});

test('a missing style sheet, unit or template stops the build and names the file', () => {
  for (const name of ['narrow.css', 'base.css', 'clock.js', 'main.js', 'page.html']) {
    const r = build(copyTree(name));
    assert.equal(r.status, 1, name);
    assert.match(r.err, new RegExp('missing .*' + name.replace('.', '\\.')), name);
    assert.equal(r.built, null, name + ': no page written');
  }
});
