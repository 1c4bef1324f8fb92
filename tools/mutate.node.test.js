'use strict';
// The mutation script's own parts: a mutant applies only where its text stands once, and
// every mutant of the list still applies to the tree and names test files that exist (a
// rule's text changed, its mutant would silently test nothing).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { MUTANTS, applyMutant, testsFor, failedTests, verdict } = require('./mutate');

const ROOT = path.join(__dirname, '..');

test('a mutant applies where its text stands exactly once', () => {
  const m = { from: 'a > 0', to: 'a >= 0' };
  const rows = [
    ['once', 'if (a > 0) x();', 'if (a >= 0) x();'],
    ['not there', 'if (a < 0) x();', null],
    ['twice', 'a > 0 && a > 0', null],
    ['at the very end', 'return a > 0', 'return a >= 0'],
  ];
  for (const [what, text, want] of rows) assert.equal(applyMutant(text, m), want, what);
  assert.equal(applyMutant('x\n  y;\nz', { from: '  y;\n', to: '' }), 'x\nz', 'a line removed');
});

test('test files are chosen by their paths, and the verdict names the tests that killed a mutant', () => {
  const files = ['app/tests/robust.test.js', 'installer/tests/robust.test.js', 'app/tests/rules.node.test.js'];
  assert.deepEqual(testsFor(files, ['^app/tests/robust\\.']), ['app/tests/robust.test.js']);
  assert.deepEqual(testsFor(files, ['^app/tests/r']), ['app/tests/robust.test.js', 'app/tests/rules.node.test.js']);
  const tap = ['TAP version 13', '# Subtest: rules', '    not ok 2 - undo keeps the hold ended', '      ---',
    "      failureType: 'testCodeFailure'", '      ...', 'not ok 1 - rules', '  ---', "  failureType: 'subtestsFailed'",
    '  ...', 'ok 2 - another'].join('\n');
  assert.deepEqual(failedTests(tap), ['undo keeps the hold ended'], 'the test, not its group');
  const m = { name: 'x' };
  assert.equal(verdict(m, { files: ['a.test.js'], failed: ['a.test.js'] }), 'x: killed by a.test.js');
  assert.equal(verdict(m, { files: ['a.test.js'], failed: [] }), 'x: SURVIVED a.test.js');
  assert.equal(verdict(m, { skipped: 'gone' }), 'x: does not apply (gone)');
});

test('every mutant of the list applies to the tree and has test files to run', () => {
  const tests = [];
  const walk = dir => {
    for (const e of fs.readdirSync(path.join(ROOT, dir), { withFileTypes: true })) {
      if (e.name === 'node_modules') continue;
      const rel = path.posix.join(dir, e.name);
      if (e.isDirectory()) walk(rel);
      else if (e.name.endsWith('.test.js')) tests.push(rel);
    }
  };
  ['app', 'tools', 'installer'].forEach(walk);
  assert.equal(new Set(MUTANTS.map(m => m.name)).size, MUTANTS.length, 'names are unique');
  for (const m of MUTANTS) {
    const text = fs.readFileSync(path.join(ROOT, m.file), 'utf8');
    assert.notEqual(applyMutant(text, m), null, m.name + ': its text stands once in ' + m.file);
    assert.ok(testsFor(tests, m.tests).length > 0, m.name + ': test files match');
  }
});
