// The real installer under Wine: dialogue, files written, exit status and the
// final launch (through a stand-in cmd that only records its command line).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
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

  it('a quoted path cannot be created', async () => {
    const c = caseDir('quoted');
    const input = `2\n"${w.winPath(c.dir)}"\n`;
    const r = await w.runInstaller(wine, { home: w.winPath(c.home), input, ...opts(c) });
    const out = lines(r.out);
    const folder = w.winPath(c.home) + '\\Veltor-dzyudo';
    const msg = out[header(folder).length + 3];
    assert.match(msg, /^ {2}Не удалось создать папку: mkdir "Z:\S*: \S/);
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
    const prefix = '  Не удалось записать файл программы: open ' + w.winPath(target) +
      '\\znachok-instrukciya.ico: ';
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
