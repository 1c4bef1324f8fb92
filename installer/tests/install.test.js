// The real installer under Wine: dialogue, files written, exit status and the
// final launch (through a stand-in cmd that only records its command line).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const w = require('./wine');
const { PAYLOAD, ASK, PATH_ASK, header, installed, stopped } = require('./console-texts');

const CASES = path.join(w.ROOT, 'build', 'wine-install-cases');
const STANDINS = path.join(w.ROOT, 'build', 'wine-install-standins');
function lines(out) {
  return out.split('\n');
}

// A fresh folder for one case, with its home folder inside.
function caseDir(name) {
  const dir = path.join(CASES, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, 'home'), { recursive: true });
  // Its own temporary folder: the shortcut script has one fixed name, and cases
  // run side by side would otherwise write the same file at once.
  fs.mkdirSync(path.join(dir, 'temp'));
  return { dir, home: path.join(dir, 'home'), temp: path.join(dir, 'temp'), record: path.join(dir, 'cmd.txt') };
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

describe('installer under Wine', { concurrency: true }, () => {
  let wine;
  let opts;

  before(async () => {
    assert.ok(fs.existsSync(w.EXE), 'build the installer first (bash tools/build.sh)');
    wine = await w.setupPrefix('install');
    const cmdDir = w.buildStandin(path.join(STANDINS, 'cmd'), 'cmd');
    opts = c => ({ temp: w.winPath(c.temp), pathFirst: [cmdDir], env: { VELTOR_RECORD: w.winPath(c.record) } });
  });
  after(() => wine && w.shutdown(wine));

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
    assert.deepEqual(fs.readdirSync(c.dir).sort(), ['home', 'temp']);
  });

  it('a payload file that cannot be written stops the run after the files before it', async () => {
    const c = caseDir('blocked');
    const target = path.join(c.dir, 'Veltor-dzyudo');
    fs.mkdirSync(path.join(target, 'znachok-instrukciya.ico'), { recursive: true });
    const input = `2\n${w.winPath(c.dir)}\n`;
    const r = await w.runInstaller(wine, { home: w.winPath(c.home), input, ...opts(c) });
    const folder = w.winPath(c.home) + '\\Veltor-dzyudo';
    const out = lines(r.out);
    const msg = out[header(folder).length + 3];
    // The icon is written under the temporary name and cannot be moved over the folder.
    const prefix = '  Не удалось записать файл программы: rename ' + w.winPath(target) + '\\~veltor.tmp ' +
      w.winPath(target) + '\\znachok-instrukciya.ico: ';
    assert.ok(msg.startsWith(prefix) && msg.length > prefix.length, msg);
    assert.deepEqual(out, stopped(folder, ASK + PATH_ASK, msg));
    assert.equal(r.status, 1);
    assertPayload(target, ['README.txt', 'veltor-dzyudo.html']);
    assert.deepEqual(fs.readdirSync(target).sort(), ['README.txt', 'veltor-dzyudo.html', 'znachok-instrukciya.ico']);
  });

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

  // Each payload file is written under "~veltor.tmp" in the install folder and
  // then moved over its own name; a folder of that name makes every write fail.
  for (const update of [false, true]) {
    it(`a write that cannot be made leaves ${update ? 'the older installation whole' : 'no file'}`, async () => {
      const c = caseDir(update ? 'blocked-temp-update' : 'blocked-temp-fresh');
      const folder = w.winPath(c.home) + '\\Veltor-dzyudo';
      const target = path.join(c.home, 'Veltor-dzyudo');
      const old = {};
      if (update) {
        const first = await w.runInstaller(wine, { home: w.winPath(c.home), input: '1\nн\n', ...opts(c) });
        assert.equal(first.status, 0);
        for (const name of [...PAYLOAD, 'udalit.bat']) {
          old[name] = 'older ' + name + '\n'.repeat(100);
          fs.writeFileSync(path.join(target, name), old[name]);
        }
      }
      fs.mkdirSync(path.join(target, '~veltor.tmp'), { recursive: true });
      const r = await w.runInstaller(wine, { home: w.winPath(c.home), input: '1\n', ...opts(c) });
      const out = lines(r.out);
      const msg = out[header(folder).length + 3];
      const prefix = '  Не удалось записать файл программы: open ' + folder + '\\~veltor.tmp: ';
      assert.ok(msg.startsWith(prefix) && msg.length > prefix.length, msg);
      assert.deepEqual(out, stopped(folder, ASK, msg));
      assert.equal(r.status, 1);
      assert.deepEqual(fs.readdirSync(target).sort(), [...Object.keys(old), '~veltor.tmp'].sort());
      for (const name of Object.keys(old)) assert.equal(fs.readFileSync(path.join(target, name), 'utf8'), old[name]);
    });
  }

  // A small file system of its own (mounting needs root): the new page does not
  // fit, not even in the place of the older, smaller one.
  it('an update on a full disk leaves the older page whole', async t => {
    const disk = path.join(CASES, 'full-disk', 'disk');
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
      const out = lines(r.out);
      const msg = out[header(w.winPath(c.home) + '\\Veltor-dzyudo').length + 3];
      const prefix = '  Не удалось записать файл программы: write ' + folder + '\\~veltor.tmp: ';
      assert.ok(msg.startsWith(prefix) && msg.length > prefix.length, msg);
      assert.equal(r.status, 1);
      assert.equal(fs.readFileSync(page, 'utf8'), older);
      assert.deepEqual(fs.readdirSync(target).sort(), [...PAYLOAD, 'udalit.bat'].sort());
      assertPayload(target, ['README.txt']);  // the one file before the page
    } finally {
      execFileSync('umount', [disk]);
    }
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
