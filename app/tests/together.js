// Tests that run side by side inside one test file, for tests that share nothing but what
// the file's own before() makes (a browser): shared by the page tests and the build tests.
'use strict';
const nt = require('node:test');

// A file's top-level tests run `n` at a time instead of one after another: each opens its
// own context, so they share only the browser, and the slowest file no longer sets the
// suite's end alone. Use it in place of node:test's `test` (with its `before`/`after`) in
// a file whose tests share no state but the browser. Their own subtests still run in turn.
function together(n, name) {
  const list = [];
  const test = (title, opts, fn) => {
    if (typeof opts === 'function') { fn = opts; opts = {}; }
    if (!list.length) {
      setImmediate(() => nt.describe(name || 'tests', { concurrency: n }, () => {
        for (const [t, o, f] of list) nt.test(t, Object.assign({ concurrency: 1 }, o), f);
      }));
    }
    list.push([title, opts || {}, fn]);
  };
  return Object.assign(test, { test, before: nt.before, after: nt.after });
}

// Every row of a table as a subtest of `t`, named by `name(row)`, as many at once as the
// test's own `concurrency` option lets: a row opens a context of its own, so a long table
// costs its slowest rows, not the sum of them.
function eachRow(t, table, name, fn) {
  return Promise.all(table.map((row, i) => t.test(name(row, i), () => fn(row, i))));
}

module.exports = { together, eachRow };
