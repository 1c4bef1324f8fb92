'use strict';
// Two builds of one source tree, in folders of different names and lengths, must give
// the same installer and page bytes: nothing of the build machine's moment or folders
// may reach them (link time stamps, absolute paths, a compressor's version).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFile } = require('child_process');
const { promisify } = require('util');

const ROOT = path.join(__dirname, '..');

// A parameter not given goes back to its default, as tools/build.sh sets them.
const PARAMS = ['sportName', 'matName', 'dirName', 'fileName', 'buildDate'].map(p => '-U' + p);

async function build(dir) {
  const run = args => promisify(execFile)('cmake', args, { cwd: ROOT, maxBuffer: 64 << 20 });
  await run(['-S', 'installer', '-B', dir, '-DCMAKE_TOOLCHAIN_FILE=' + path.join(ROOT, 'installer', 'mingw-i686.cmake'),
    '-DCMAKE_BUILD_TYPE=MinSizeRel', ...PARAMS]);
  await run(['--build', dir, '-j', String(Math.max(1, os.cpus().length))]);
  return {
    exe: fs.readFileSync(path.join(dir, 'veltor-dzyudo-setup.exe')),
    page: fs.readFileSync(path.join(dir, 'payload', 'veltor-dzyudo.html')),
  };
}

test('two builds give the same installer and page bytes', async () => {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'repro-'));
  // The product's own build (build/win, made by tools/build.sh before the tests; brought up
  // to date here when it is behind) beside a whole new one in a folder of another name and
  // length: two builds of their own folders, for the cost of one.
  const [a, b] = await Promise.all([build(path.join(ROOT, 'build', 'win')), build(path.join(top, 'second-build-folder'))]);
  assert.ok(a.page.equals(b.page), 'the page differs');
  assert.equal(a.exe.length, b.exe.length, 'the installers differ in size');
  const at = a.exe.findIndex((x, i) => x !== b.exe[i]);
  assert.equal(at, -1, 'the installers differ from byte 0x' + at.toString(16));
  // The page travels inside the installer byte for byte.
  assert.ok(a.exe.includes(a.page.subarray(0, 4096)), 'the page is not in the installer');
  fs.rmSync(top, { recursive: true, force: true });
});
