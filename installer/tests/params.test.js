// The build refuses parameters that the installer could not write safely into
// udalit.bat, the shortcut script and the names of files and folders; every
// other value, odd as it may be, gets through.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const ROOT = path.resolve(__dirname, '..', '..');

// Configures the installer in a fresh folder with the given -D values.
function configure(params) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-params-'));
  try {
    const r = spawnSync('cmake', ['-S', path.join(ROOT, 'installer'), '-B', dir, '-DVELTOR_HOST_TESTS=ON',
      ...Object.entries(params).map(([k, v]) => `-D${k}=${v}`)], { encoding: 'utf8' });
    // CMake wraps its messages; the test reads them as one line.
    return { status: r.status, message: r.stderr.replace(/\s+/g, ' ') };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const REFUSED = [
  ['sportName', 'дзюдо & самбо', "holds the character '&'"],
  ['matName', 'Зал "Олимп"', `holds the character '"'`],
  ['matName', 'Татами <1>', "holds the character '<'"],
  ['sportName', 'дзюдо | самбо', "holds the character '|'"],
  ['matName', 'Татами ^1', "holds the character '^'"],
  ['fileName', '100%.html', "holds the character '%'"],
  ['buildDate', '15.12.2026 & 16.12', "holds the character '&'"],
  ['matName', 'Зал 1/2', "holds the character '/'"],
  ['dirName', 'Veltor\\dzyudo', "holds the character '\\'"],
  ['sportName', 'дзюдо: кумитэ', "holds the character ':'"],
  ['fileName', 'veltor?.html', "holds the character '?'"],
  ['dirName', 'Veltor*', "holds the character '*'"],
  ['matName', 'Татами\t1', 'holds the control character 9'],
  ['sportName', 'дзюдо\x7f', 'holds the control character 127'],
  ['dirName', '', 'is empty'],
  ['buildDate', '', 'is empty'],
  // CMake itself trims white space at the end of a -D value.
  ['dirName', 'Veltor .', 'ends in a dot or a space'],
  ['fileName', 'veltor.html.', 'ends in a dot or a space'],
  ['dirName', 'con', 'is a Windows device name'],
  ['fileName', 'LPT1.html', 'is a Windows device name'],
];

describe('build parameters', { concurrency: true }, () => {
  for (const [name, value, says] of REFUSED) {
    it(`${name}=${JSON.stringify(value)} is refused`, () => {
      const r = configure({ [name]: value });
      assert.notEqual(r.status, 0);
      assert.ok(r.message.includes(`Build parameter ${name} ${says}`), r.message);
    });
  }

  it('quotes of other kinds, brackets, "!" and a date with slashes are taken', () => {
    const r = configure({ sportName: "дзюдо 'Кубок' ‘№1’ (юниоры)!", matName: 'Зал [2]; «Олимп»',
      dirName: 'Veltor dzyudo.2026', fileName: 'tablo.htm', buildDate: '15/12/2026' });
    assert.equal(r.status, 0, r.message);
  });
});
