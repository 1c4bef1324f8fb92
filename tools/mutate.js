#!/usr/bin/env node
// Hand-run mutation check: each mutant below is one rule of the page taken out (a line
// removed, a condition changed). Each is applied to a copy of the work tree of its own
// (tracked and new files, node_modules linked), the copy's pages are built, and the test
// files the mutant names run there. A mutant whose tests all pass survives: no test
// catches the fault it stands for. The same files run once on an unchanged copy first, so
// that a failure counts only when the tree itself passes them. Not part of tools/test.sh.
//   node tools/mutate.js              every mutant
//   node tools/mutate.js NAME...      those named
// Prints one line per mutant ("killed by" the test files and the tests in them that failed,
// "SURVIVED", "does not apply") and exits 1 when one survived or did not apply.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawn } = require('child_process');

const ROOT = path.join(__dirname, '..');

// name: what the mutant breaks; file; the text it replaces, found exactly once; the
// replacement; tests: patterns of the test files' paths in the tree.
const MUTANTS = [
  { name: 'replay-guard', file: 'app/dispatch.js',
    from: '    if (a.key !== actKey(a.name)) continue;\n', to: '',
    tests: ['^app/tests/dispatch\\.', '^app/tests/sync\\.'] },
  { name: 'undo-hold-cleared', file: 'app/rules.js',
    from: '  } else if (!(snap.hold && snap.hold === b.hold && b.time.run)) {\n    b.hold = null;\n  }',
    to: '  } else {\n    b.hold = snap.hold;\n  }',
    tests: ['^app/tests/rules\\.', '^app/tests/hold\\.', '^app/tests/decide\\.'] },
  { name: 'jump-rebases-snapshots', file: 'app/clock.js',
    from: '      if (!snap.time || !snap.time.run) return x;\n', to: '      return x;\n',
    tests: ['^app/tests/clock\\.'] },
  { name: 'gs-limit-on-correction', file: 'app/clock.js',
    from: '  if (gsMax()) t.left = Math.min(gsMax(), t.left);\n', to: '',
    tests: ['^app/tests/clock\\.', '^app/tests/agetime\\.'] },
  { name: 'dur-repaired-on-load', file: 'app/record.js',
    from: '  if (!durOk(s.dur)) s.dur = stateDefaults().dur;\n', to: '',
    tests: ['^app/tests/record\\.', '^app/tests/robust\\.', '^app/tests/settings\\.'] },
  { name: 'seq-safe-whole', file: 'app/order.js',
    from: 'return Number.isSafeInteger(v) && v >= 0 ? v : -1;', to: "return typeof v === 'number' ? v : -1;",
    tests: ['^app/tests/order\\.', '^app/tests/sync\\.', '^app/tests/durable\\.'] },
  { name: 'seq-leap', file: 'app/order.js',
    from: '  if (x[0] - y[0] > SEQ_LEAP) return false;\n', to: '',
    tests: ['^app/tests/order\\.', '^app/tests/sync\\.', '^app/tests/durable\\.'] },
  { name: 'file-depth-checked', file: 'app/backup.js',
    from: 'if (tooDeep(rec, BACKUP_DEPTH))', to: 'if (false)',
    tests: ['^app/tests/mats\\.', '^app/tests/backup\\.'] },
  { name: 'merge-stored-first', file: 'app/mats.js',
    from: '  const err = saveStored();\n', to: '  const err = null;\n',
    tests: ['^app/tests/mats\\.', '^app/tests/days\\.'] },
  { name: 'write-text-in-try', file: 'app/state.js',
    from: '  let text = null;\n  try {\n    text = small ? liveText(S, base.key) : storedText(S);\n',
    to: '  let text = small ? liveText(S, base.key) : storedText(S);\n  try {\n',
    tests: ['^app/tests/robust\\.'] },
];

// The mutant's text: `from` replaced, or null unless it stands exactly once.
function applyMutant(text, m) {
  const at = text.indexOf(m.from);
  if (at < 0 || text.indexOf(m.from, at + 1) >= 0) return null;
  return text.slice(0, at) + m.to + text.slice(at + m.from.length);
}

// The test files among `files` (paths in the tree) that match one of the patterns.
function testsFor(files, patterns) {
  const res = patterns.map(p => new RegExp(p));
  return files.filter(f => res.some(r => r.test(f)));
}

// The tests a TAP report names as failed on their own, not the groups failed for them.
function failedTests(tap) {
  const out = [];
  const lines = tap.split('\n');
  for (let i = 0; i < lines.length; i++) {
    const m = /^\s*not ok \d+ - (.*)$/.exec(lines[i]);
    if (!m) continue;
    let group = false;
    for (let j = i + 1; j < lines.length && !/^\s*\.\.\.\s*$/.test(lines[j]); j++) {
      if (/failureType: 'subtestsFailed'/.test(lines[j])) group = true;
    }
    if (!group) out.push(m[1]);
  }
  return out;
}

// One line of the report.
function verdict(m, run) {
  if (run.skipped) return m.name + ': does not apply (' + run.skipped + ')';
  if (run.failed.length) return m.name + ': killed by ' + run.failed.join(', ');
  return m.name + ': SURVIVED ' + run.files.join(', ');
}

function treeFiles() {
  const out = execFileSync('git', ['ls-files', '-z', '--cached', '--others', '--exclude-standard'], { cwd: ROOT });
  return out.toString('utf8').split('\0').filter(f => f && fs.existsSync(path.join(ROOT, f)));
}

// A copy of the tree with its node_modules linked and the Firefox profile the tests
// start from (build/firefox-profile) copied, so no copy starts Firefox to make one.
function copyTree(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-mutant-'));
  for (const f of files) {
    fs.mkdirSync(path.dirname(path.join(dir, f)), { recursive: true });
    fs.copyFileSync(path.join(ROOT, f), path.join(dir, f));
  }
  fs.symlinkSync(path.join(ROOT, 'node_modules'), path.join(dir, 'node_modules'));
  const prof = path.join(ROOT, 'build', 'firefox-profile');
  if (fs.existsSync(prof)) fs.cpSync(prof, path.join(dir, 'build', 'firefox-profile'), { recursive: true });
  return dir;
}

function run(cmd, args, cwd) {
  return new Promise(resolve => {
    const p = spawn(cmd, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    p.stdout.on('data', d => { out += d; });
    p.stderr.on('data', d => { out += d; });
    p.on('close', code => resolve({ code, out }));
  });
}

// The copy's pages: the test build and the shipped one.
async function build(dir) {
  for (const args of [['tools/build-page.js', '--test'], ['tools/build-page.js']]) {
    const b = await run(process.execPath, args, dir);
    if (b.code !== 0) return 'the build: ' + b.out.trim().split('\n').pop();
  }
  return null;
}

// Each copy built, then every (copy, test file) run on its own, a few at a time over all
// copies: a page test file runs several browser contexts at once itself.
async function runAll(jobs) {
  await Promise.all(jobs.map(async j => {
    const err = await build(j.dir);
    if (err) j.failed.push(err);
  }));
  const todo = jobs.filter(j => !j.failed.length).flatMap(j => j.files.map(f => ({ j, f })));
  const worker = async () => {
    for (let t = todo.shift(); t; t = todo.shift()) {
      const r = await run(process.execPath, ['--test', '--test-reporter=tap', t.f], t.j.dir);
      if (r.code !== 0) t.j.failed.push(path.basename(t.f) + ' (' + (failedTests(r.out).join('; ') || 'no test named') + ')');
    }
  };
  const n = Math.max(2, Math.floor(os.cpus().length / 3));
  await Promise.all(Array.from({ length: n }, worker));
  for (const j of jobs) {
    j.failed.sort();
    j.files = j.files.map(f => path.basename(f));
  }
}

async function main() {
  const names = process.argv.slice(2);
  const chosen = names.length ? MUTANTS.filter(m => names.includes(m.name)) : MUTANTS;
  if (!chosen.length) throw new Error('no mutant named ' + names.join(' ') + '; known: ' + MUTANTS.map(m => m.name).join(' '));
  const files = treeFiles();
  const tests = files.filter(f => f.endsWith('.test.js'));
  const jobs = [];
  try {
    const base = { dir: copyTree(files), files: [...new Set(chosen.flatMap(m => testsFor(tests, m.tests)))], failed: [] };
    jobs.push(base);
    const runs = chosen.map(m => {
      const text = applyMutant(fs.readFileSync(path.join(ROOT, m.file), 'utf8'), m);
      const mine = testsFor(tests, m.tests);
      if (text === null) return { skipped: 'its text is not in ' + m.file + ' exactly once' };
      if (!mine.length) return { skipped: 'no test file matches' };
      const j = { dir: copyTree(files), files: mine, failed: [] };
      fs.writeFileSync(path.join(j.dir, m.file), text);
      jobs.push(j);
      return j;
    });
    await runAll(jobs);
    if (base.failed.length) {
      console.log('the unchanged tree fails ' + base.failed.join(', ') + ': no verdict');
      process.exitCode = 1;
      return;
    }
    let bad = 0;
    chosen.forEach((m, i) => {
      console.log(verdict(m, runs[i]));
      if (runs[i].skipped || !runs[i].failed.length) bad++;
    });
    console.log(chosen.length - bad + ' of ' + chosen.length + ' killed');
    if (bad) process.exitCode = 1;
  } finally {
    for (const j of jobs) fs.rmSync(j.dir, { recursive: true, force: true });
  }
}

if (require.main === module) main().catch(e => { console.error(e.message); process.exitCode = 1; });

module.exports = { MUTANTS, applyMutant, testsFor, failedTests, verdict };
