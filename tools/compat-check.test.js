// The Windows 7 baseline check on the built page, and on the page with one feature put in
// that the baseline lacks (each once shipped, or one a change might bring).
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { check } = require('./compat-check');

const PAGE = fs.readFileSync(path.join(__dirname, '..', 'dist', 'veltor-dzyudo.html'), 'utf8');

// [what, the text to find in the page, what to put there, a word the report must hold]
const FAULTS = [
  ['a category centred by safe center', '.cn > :first-child {', '.cn { justify-content: safe center; }\n.cn > :first-child {',
    'justify-content: safe center'],
  ['a heading kept with its table by page-break-after', 'h3{font-size:13px;margin:0;padding:10px 0 3px}',
    'h3{font-size:13px;margin:0;padding:10px 0 3px;page-break-after:avoid}', 'page-break-after: avoid'],
  ['a script call Chrome 109 lacks', 'function txt(v){', 'function later(){return [3,1].toSorted()}function txt(v){',
    'toSorted() is not supported in Edge 109, Chrome 109'],
  ['a script call Firefox 115 lacks', 'function txt(v){', 'function later(){return navigator.userActivation.isActive}function txt(v){',
    'not supported in Firefox 115'],
  ['a style property Firefox 115 lacks', '.cn > :first-child {', '.cn { text-wrap: pretty; }\n.cn > :first-child {', 'text-wrap'],
];

test('the built page passes the baseline check', async () => {
  assert.deepEqual(await check(PAGE), []);
});

test('a feature the baseline lacks is reported', async () => {
  for (const [what, find, put, word] of FAULTS) {
    assert.ok(PAGE.includes(find), what + ': the page has no ' + find);
    const out = await check(PAGE.replace(find, put));
    // caniuse and MDN may both know it: every line names it
    assert.ok(out.length >= 1 && out.every(l => l.includes(word)), what + ': ' + out.join('\n'));
  }
});
