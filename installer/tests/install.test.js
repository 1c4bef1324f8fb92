// The real installer under Wine: dialogue, files written, exit status and the
// final launch (through a stand-in cmd that only records its command line).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const w = require('./wine');
const t = require('./console-texts');
const { PAYLOAD, ASK, PATH_ASK, header, installed, stopped } = t;

const S = w.suite('install');
const caseDir = S.caseDir;
function lines(out) {
  return out.split('\n');
}

function assertPayload(folder, names = PAYLOAD) {
  for (const name of names) {
    assert.ok(fs.readFileSync(path.join(folder, name)).equals(fs.readFileSync(path.join(w.APP, name))),
      name + ' differs from the payload');
  }
}

// The stand-in cmd's record: working folder and command line.
async function launched(record) {
  const text = await w.waitForFile(record);
  assert.ok(text !== null, 'cmd was not started');
  const [cwd, cmdline] = text.split('\n');
  return { cwd, cmdline };
}

// A run stopped by a payload that cannot be written: the message, which
// names the path after `prefix`, and nothing after it.
function assertWriteStopped(c, r, answered, prefix) {
  const out = lines(r.out);
  const msg = out[header(c.defaultDir).length + 3];
  prefix = '  Не удалось записать файл программы: ' + prefix;
  assert.ok(msg.startsWith(prefix) && msg.length > prefix.length, msg);
  assert.deepEqual(out, stopped(c.defaultDir, answered, msg));
  assert.equal(r.status, 1);
}

// The install folder holds the files `old` (name to text), and `more` besides.
function assertKept(c, old, more = []) {
  assert.deepEqual(fs.readdirSync(c.target).sort(), [...Object.keys(old), ...more].sort());
  for (const name of Object.keys(old)) assert.equal(fs.readFileSync(path.join(c.target, name), 'utf8'), old[name]);
}

describe('installer under Wine', { concurrency: true }, () => {
  let wine;
  let opts;
  let holdExe;
  let psDir;

  before(async () => {
    wine = await S.start();
    const cmdDir = w.buildStandin(path.join(S.standins, 'cmd'), 'cmd');
    psDir = path.join(S.standins, 'powershell');
    w.buildExe(path.join(__dirname, 'standin-powershell.c'), path.join(psDir, 'powershell.exe'), ['-lshell32']);
    holdExe = path.join(S.standins, 'hold', 'hold.exe');
    w.buildExe(path.join(__dirname, 'standin-hold.c'), holdExe, ['-lshell32']);
    // The stand-in powershell makes the shortcuts that the script names.
    opts = c => ({ temp: w.winPath(c.temp), pathFirst: [psDir, cmdDir], env: { VELTOR_RECORD: w.winPath(c.record),
      VELTOR_STANDIN_LOG: w.winPath(c.log), VELTOR_PS_MAKE: '1', ...c.shell } });
    // The calls that the write-through case reads from Wine's relay trace.
    w.relayInclude(wine, ['CreateFileW', 'FlushFileBuffers', 'CloseHandle', 'MoveFileExW']);
  });
  after(() => S.stop());

  // A finished installation into the case's home folder whose files then get
  // older texts of their own; gives them by name.
  async function olderInstallation(c) {
    const first = await w.runInstaller(wine, { home: w.winPath(c.home), input: '1\nн\n', ...opts(c) });
    assert.equal(first.status, 0);
    const old = {};
    for (const name of [...PAYLOAD, 'udalit.bat']) {
      old[name] = 'older ' + name + '\n'.repeat(100);
      fs.writeFileSync(path.join(c.target, name), old[name]);
    }
    return old;
  }

  it('empty input installs into the home folder and opens the page', async () => {
    const c = caseDir('empty');
    const folder = w.winPath(c.home) + '\\Veltor-dzyudo';
    const r = await w.runInstaller(wine, { home: w.winPath(c.home), input: '', ...opts(c) });
    assert.deepEqual(lines(r.out), installed(folder, ASK, folder, true));
    assert.equal(r.status, 0);
    const target = path.join(c.home, 'Veltor-dzyudo');
    assertPayload(target);
    assert.deepEqual(fs.readdirSync(target).sort(), [...PAYLOAD, 'udalit.bat'].sort());
    const run = await launched(c.record);
    assert.equal(run.cmdline, 'cmd /c start "" "veltor-dzyudo.html"');
    assert.equal(run.cwd.replace(/\\$/, ''), folder);
  });

  it('"0" cancels and writes nothing', async () => {
    const c = caseDir('cancel');
    const r = await w.runInstaller(wine, { home: w.winPath(c.home), input: '0\n', ...opts(c) });
    const folder = w.winPath(c.home) + '\\Veltor-dzyudo';
    assert.deepEqual(lines(r.out), stopped(folder, ASK, '  Установка отменена.', false));
    assert.equal(r.status, 1);
    assert.deepEqual(fs.readdirSync(c.home), []);
  });

  it('"2" and a path with a space and an ampersand; the page path reaches cmd quoted', async () => {
    const c = caseDir('path');
    const chosen = path.join(c.dir, 'Kubok & Co');
    const folder = w.winPath(chosen) + '\\Veltor-dzyudo';
    const input = `2\n${w.winPath(chosen)}\n`;
    const r = await w.runInstaller(wine, { home: w.winPath(c.home), input, ...opts(c) });
    const defaultDir = w.winPath(c.home) + '\\Veltor-dzyudo';
    assert.deepEqual(lines(r.out), installed(defaultDir, ASK + PATH_ASK, folder, true));
    assert.equal(r.status, 0);
    assertPayload(path.join(chosen, 'Veltor-dzyudo'));
    assert.deepEqual(fs.readdirSync(c.home), []);
    const run = await launched(c.record);
    assert.equal(run.cmdline, 'cmd /c start "" "veltor-dzyudo.html"');
  });

  // Explorer's "Copy as path" puts the folder in double quotes.
  it('a path pasted in quotes installs into the folder without them', async () => {
    const c = caseDir('quoted');
    const chosen = path.join(c.dir, 'Turnir 2026');
    const input = `2\n"${w.winPath(chosen)}"\n`;
    const r = await w.runInstaller(wine, { home: w.winPath(c.home), input, ...opts(c) });
    const defaultDir = w.winPath(c.home) + '\\Veltor-dzyudo';
    const folder = w.winPath(chosen) + '\\Veltor-dzyudo';
    assert.deepEqual(lines(r.out), installed(defaultDir, ASK + PATH_ASK, folder, true));
    assert.equal(r.status, 0);
    assertPayload(path.join(chosen, 'Veltor-dzyudo'));
    const run = await launched(c.record);
    assert.equal(run.cwd.replace(/\\$/, ''), folder);
  });

  it('a path with a quote only in front cannot be created', async () => {
    const c = caseDir('quote-in-front');
    const input = `2\n"${w.winPath(c.dir)}\n`;
    const r = await w.runInstaller(wine, { home: w.winPath(c.home), input, cwd: c.dir, ...opts(c) });
    const out = lines(r.out);
    const folder = w.winPath(c.home) + '\\Veltor-dzyudo';
    const msg = out[header(folder).length + 3];
    assert.ok(msg.startsWith(`  Не удалось создать папку: mkdir ${w.winPath(c.dir)}\\"Z:`), msg);
    assert.deepEqual(out, stopped(folder, ASK + PATH_ASK, msg));
    assert.equal(r.status, 1);
    assert.deepEqual(fs.readdirSync(c.dir).sort(), ['home', 'log', 'shell', 'temp']);
  });

  // The files to be replaced are tried before any is written. (The files
  // before this one used to be written, and left, before the run stopped.)
  it('a folder where a payload file goes stops the run before any file is written', async () => {
    const c = caseDir('blocked');
    const target = path.join(c.dir, 'Veltor-dzyudo');
    fs.mkdirSync(path.join(target, 'znachok-instrukciya.ico'), { recursive: true });
    const input = `2\n${w.winPath(c.dir)}\n`;
    const r = await w.runInstaller(wine, { home: w.winPath(c.home), input, ...opts(c) });
    assertWriteStopped(c, r, ASK + PATH_ASK, 'open ' + w.winPath(target) + '\\znachok-instrukciya.ico: ');
    assert.deepEqual(fs.readdirSync(target), ['znachok-instrukciya.ico']);
  });

  // A program that reads the page without sharing it (a viewer, a virus
  // scanner) keeps it from being replaced, and so does a read-only page. (The
  // update used to stop there, after README.txt had been replaced.)
  const KEPT = [
    ['a page held open by another program', async page => {
      const holder = await w.holdOpen(wine, holdExe, page);
      return () => holder.release();
    }],
    ['a read-only page', async page => {
      fs.chmodSync(page, 0o444);
      return () => fs.chmodSync(page, 0o644);
    }],
  ];
  for (const [label, keep] of KEPT) {
    it(`an update over ${label} leaves the older installation whole`, async () => {
      const c = caseDir('kept-' + label.replace(/\W+/g, '-'));
      const old = await olderInstallation(c);
      const release = await keep(path.join(c.target, 'veltor-dzyudo.html'));
      let r;
      try {
        r = await w.runInstaller(wine, { home: w.winPath(c.home), input: '1\n', ...opts(c) });
      } finally {
        await release();
      }
      assertWriteStopped(c, r, ASK, 'open ' + c.defaultDir + '\\veltor-dzyudo.html: ');
      assertKept(c, old);
    });
  }

  it('installing twice is silent, overwrites the files and keeps others', async () => {
    const c = caseDir('twice');
    const folder = w.winPath(c.home) + '\\Veltor-dzyudo';
    const target = path.join(c.home, 'Veltor-dzyudo');
    const first = await w.runInstaller(wine, { home: w.winPath(c.home), input: '1\nн\n', ...opts(c) });
    assert.deepEqual(lines(first.out), installed(folder, ASK, folder, false));
    fs.writeFileSync(path.join(target, 'README.txt'), 'old text');
    fs.writeFileSync(path.join(target, 'udalit.bat'), 'old');
    fs.truncateSync(path.join(target, 'znachok-zapusk.ico'), 3);
    fs.writeFileSync(path.join(target, 'moi-zametki.txt'), 'mine');
    const second = await w.runInstaller(wine, { home: w.winPath(c.home), input: '1\nн\n', ...opts(c) });
    assert.equal(second.out, first.out);
    assert.equal(second.status, 0);
    assertPayload(target);
    assert.notEqual(fs.readFileSync(path.join(target, 'udalit.bat'), 'utf8'), 'old');
    assert.equal(fs.readFileSync(path.join(target, 'moi-zametki.txt'), 'utf8'), 'mine');
    assert.equal(fs.existsSync(c.record), false, 'the page was opened after "н"');
  });

  // Each payload file is written under "~veltorN.tmp" in the install folder
  // and moved over its own name once all are written; a folder in the place
  // of the last one's temporary makes its write fail.
  for (const update of [false, true]) {
    it(`a write that cannot be made leaves ${update ? 'the older installation whole' : 'no file'}`, async () => {
      const c = caseDir(update ? 'blocked-temp-update' : 'blocked-temp-fresh');
      const old = update ? await olderInstallation(c) : {};
      fs.mkdirSync(path.join(c.target, '~veltor5.tmp'), { recursive: true });
      const r = await w.runInstaller(wine, { home: w.winPath(c.home), input: '1\n', ...opts(c) });
      assertWriteStopped(c, r, ASK, 'open ' + c.defaultDir + '\\~veltor5.tmp: ');
      assertKept(c, old, ['~veltor5.tmp']);  // the four temporaries before it are gone again
    });
  }

  // A small file system of its own (mounting needs root): the new page does not
  // fit, not even in the place of the older, smaller one.
  // (The files before the page used to be replaced before the disk was full.)
  it('an update on a full disk leaves the older installation whole', async t => {
    const disk = path.join(S.cases, 'full-disk', 'disk');
    try {
      execFileSync('umount', [disk], { stdio: 'ignore' });  // left by a run that was killed
    } catch (e) {
      // not mounted
    }
    const c = caseDir('full-disk');
    fs.mkdirSync(disk);
    try {
      execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=400k', 'tmpfs', disk], { stdio: 'ignore' });
    } catch (e) {
      t.skip('no small file system can be mounted here');
      return;
    }
    try {
      const folder = w.winPath(disk) + '\\Veltor-dzyudo';
      const target = path.join(disk, 'Veltor-dzyudo');
      const input = `2\n${w.winPath(disk)}\n`;
      const first = await w.runInstaller(wine, { home: w.winPath(c.home), input: input + 'н\n', ...opts(c) });
      assert.equal(first.status, 0);
      const page = path.join(target, 'veltor-dzyudo.html');
      const older = '<!doctype html><title>older</title>\n' + 'x'.repeat(20000) + '\n';
      fs.writeFileSync(page, older);
      const readme = path.join(target, 'README.txt');
      fs.writeFileSync(readme, 'older README\n');
      // Fill the disk, then leave much less room than the new page needs.
      const filler = path.join(disk, 'filler');
      const fd = fs.openSync(filler, 'w');
      const block = Buffer.alloc(4096, 1);
      try {
        for (;;) fs.writeSync(fd, block);
      } catch (e) {
        assert.equal(e.code, 'ENOSPC');
      }
      fs.closeSync(fd);
      fs.truncateSync(filler, Math.max(0, fs.statSync(filler).size - 40 * 1024));
      assert.ok(fs.statSync(path.join(w.APP, 'veltor-dzyudo.html')).size > 60 * 1024);

      const r = await w.runInstaller(wine, { home: w.winPath(c.home), input, ...opts(c) });
      assertWriteStopped(c, r, ASK + PATH_ASK, 'write ' + folder + '\\~veltor2.tmp: ');
      assert.equal(fs.readFileSync(page, 'utf8'), older);
      assert.equal(fs.readFileSync(readme, 'utf8'), 'older README\n');
      assert.deepEqual(fs.readdirSync(target).sort(), [...PAYLOAD, 'udalit.bat'].sort());
    } finally {
      execFileSync('umount', [disk]);
    }
  });

  // Three installers into one folder (the same user, the same temporary
  // folder): the second and the third start together while the first runs
  // its slow script host. One at a time installs; the two say that they wait.
  // (They used to share the temporaries and fail, leaving files missing or
  // mixed.)
  it('three installers at once into one folder install one after another', async () => {
    const c = caseDir('three');
    const o = opts(c);
    const start = ms => w.runInstaller(wine, { home: w.winPath(c.home), input: '1\nн\n', ...o,
      env: { ...o.env, VELTOR_PS_SLEEP: String(ms) } });
    const first = start(5000);
    assert.ok(await w.waitForFile(path.join(c.log, 'powershell-calls.txt')) !== null, 'the first did not get to its script');
    const runs = await Promise.all([first, start(1000), start(1000)]);
    const done = installed(c.defaultDir, ASK, c.defaultDir, false);
    const step = done.indexOf('  1. Файл программы') + 1;
    const waited = [...done.slice(0, step), '     Идёт другая установка программы — жду, пока она закончится...',
      ...done.slice(step)];
    runs.forEach((r, i) => {
      assert.equal(r.status, 0, r.out);
      assert.deepEqual(lines(r.out), i === 0 ? done : waited);
    });
    assert.deepEqual(fs.readdirSync(c.target).sort(), [...PAYLOAD, 'udalit.bat'].sort());
    assertPayload(c.target);
    assert.equal(fs.readFileSync(path.join(c.target, 'udalit.bat'), 'utf8'),
      fs.readFileSync(path.join(__dirname, 'fixtures', 'udalit-build.bat'), 'utf8'));
    assert.equal(t.psCalls(c.log).length, 3);
    assert.deepEqual(fs.readdirSync(c.temp), []);
  });

  // A power cut must find each file old or new: every file the installer
  // writes reaches the disk before it is closed, and each payload file is
  // moved over its name with write-through.
  it('every written file is flushed before it is closed and moved with write-through', async () => {
    const c = caseDir('flush');
    const o = opts(c);
    const r = await w.runInstaller(wine, { home: w.winPath(c.home), input: '1\nн\n', ...o,
      env: { ...o.env, WINEDEBUG: '-all,+relay' } });
    assert.equal(r.status, 0);
    const calls = w.relayCalls(r.err);
    const first = calls.find(k => k.fn === 'CreateFileW' && /~veltor1\.tmp$/.test(k.strings[0]));
    assert.ok(first, 'no trace of the first temporary');
    const GENERIC_WRITE = 0x40000000;
    const MOVEFILE_WRITE_THROUGH = 8;
    const writing = new Map();  // handle: [path, flushed]
    const flushed = new Set();
    const moved = [];
    for (const k of calls.filter(k => k.tid === first.tid)) {
      if (k.fn === 'CreateFileW' && (k.args[0] & GENERIC_WRITE) && k.ret !== 0xffffffff) {
        writing.set(k.ret, [k.strings[0], false]);
      } else if (k.fn === 'FlushFileBuffers' && writing.has(k.args[0]) && k.ret === 1) {
        writing.get(k.args[0])[1] = true;
      } else if (k.fn === 'CloseHandle' && writing.has(k.args[0])) {
        const [file, done] = writing.get(k.args[0]);
        assert.ok(done, file + ' closed before it was flushed');
        flushed.add(file);
        writing.delete(k.args[0]);
      } else if (k.fn === 'MoveFileExW') {
        assert.ok(flushed.has(k.strings[0]), k.strings[0] + ' moved before it was flushed');
        assert.ok(k.args[0] & MOVEFILE_WRITE_THROUGH, 'moved without write-through: ' + k.strings[1]);
        moved.push(path.win32.basename(k.strings[1]));
      }
    }
    assert.deepEqual(moved, PAYLOAD);
    assert.ok(flushed.has(c.defaultDir + '\\udalit.bat'), [...flushed].join('\n'));
    assertPayload(c.target);
  });

  it('without USERPROFILE the folder is C:\\Veltor-dzyudo', async () => {
    const c = caseDir('nohome');
    const target = path.join(wine.driveC, 'Veltor-dzyudo');
    fs.rmSync(target, { recursive: true, force: true });
    const r = await w.runInstaller(wine, { home: null, input: '', ...opts(c) });
    assert.deepEqual(lines(r.out), installed('C:\\Veltor-dzyudo', ASK, 'C:\\Veltor-dzyudo', true));
    assert.equal(r.status, 0);
    assertPayload(target);
    const run = await launched(c.record);
    assert.equal(run.cmdline, 'cmd /c start "" "veltor-dzyudo.html"');
  });
});
