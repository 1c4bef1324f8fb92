// The page's two font families as @font-face rules with the font data inside, so that
// every machine draws the same letters, online or not. The fontsource packages ship
// each family as variable WOFF2 files split by script; the Cyrillic and Latin files are
// cut down by fonttools to the letters and signs this page can show (PAGE_CHARS).
// A character outside them (a name in another script, a Latin letter with an accent)
// is left to the fallback fonts by the rules' unicode-range.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

// Russian, Ukrainian and Belarusian letters, printable ASCII, and the signs the texts,
// names and clubs use: no-break space, « » ° · ×, the no-break hyphen, – —, the quotes
// ‘ ’ “ ” „, …, № and the minus sign.
const PAGE_CHARS = [
  [0x20, 0x7e], [0xa0], [0xab], [0xb0], [0xb7], [0xbb], [0xd7],
  [0x401], [0x404], [0x406, 0x407], [0x40e], [0x410, 0x44f], [0x451], [0x454], [0x456, 0x457], [0x45e],
  [0x490, 0x491],
  [0x2011], [0x2013, 0x2014], [0x2018, 0x2019], [0x201c, 0x201e], [0x2026], [0x2116], [0x2212],
];

// `weight` is the range the face serves; `limit` narrows the font's own axis first
// (Oswald goes down to 200, which no style asks for: dropping it drops a master).
const FAMILIES = [
  { family: 'Golos Text', pkg: '@fontsource-variable/golos-text', file: 'golos-text', weight: '400 900' },
  { family: 'Oswald', pkg: '@fontsource-variable/oswald', file: 'oswald', weight: '400 700', limit: 'wght=400:700' },
];
const SCRIPTS = ['cyrillic', 'latin'];

function hex(n) {
  return n.toString(16).toUpperCase().padStart(4, '0');
}

// "U+0000-00FF,U+0131" → a set of code points.
function parseRange(text) {
  const set = new Set();
  for (const part of text.split(',')) {
    const m = /^U\+([0-9A-F]+)(?:-([0-9A-F]+))?$/i.exec(part.trim());
    if (!m) throw new Error('page-fonts: unreadable unicode range "' + part + '"');
    const lo = parseInt(m[1], 16), hi = m[2] ? parseInt(m[2], 16) : lo;
    for (let c = lo; c <= hi; c++) set.add(c);
  }
  return set;
}

// Ascending code points → "U+0020-007E,U+00A0": runs of neighbours become one range.
function formatRange(points) {
  const out = [];
  for (let i = 0; i < points.length;) {
    let j = i;
    while (j + 1 < points.length && points[j + 1] === points[j] + 1) j++;
    out.push('U+' + hex(points[i]) + (j > i ? '-' + hex(points[j]) : ''));
    i = j + 1;
  }
  return out.join(',');
}

function pageChars() {
  const set = new Set();
  for (const [lo, hi] of PAGE_CHARS) for (let c = lo; c <= (hi || lo); c++) set.add(c);
  return set;
}

function pkgDir(pkg) {
  return path.dirname(require.resolve(pkg + '/package.json'));
}

function run(cmd, args) {
  try {
    execFileSync(cmd, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    const why = e.code === 'ENOENT' ? cmd + ' not found (bash tools/setup.sh installs it)' : String(e.stderr || e.message).trim();
    throw new Error('page-fonts: ' + why);
  }
}

// One subset file: only the page's characters, kerning and tabular figures kept, no
// glyph names, nothing for vertical text. No time stamp is written: two builds give
// the same bytes.
function subset(src, out, unicodes, limit, tmp) {
  let from = src;
  if (limit) {
    from = path.join(tmp, path.basename(out) + '.limited.ttf');
    run('fonttools', ['varLib.instancer', '-q', '--no-recalc-timestamp', '-o', from, src, limit]);
  }
  run('pyftsubset', [from, '--unicodes=' + unicodes, '--flavor=woff2', '--output-file=' + out,
    '--layout-features=kern,tnum', '--no-glyph-names', '--drop-tables+=vhea,vmtx,VVAR,STAT,gasp']);
}

// The OFL asks for the copyright notices and the licence to travel with the fonts:
// the page is what travels, so they stand in a comment over the rules.
function notice(dirs) {
  const texts = dirs.map(d => fs.readFileSync(path.join(d, 'LICENSE'), 'utf8').replace(/\r\n/g, '\n'));
  const heads = texts.map(t => t.split('\n')[0].trim());
  const bodies = texts.map(t => t.slice(t.indexOf('\n') + 1).trim());
  if (bodies.some(b => b !== bodies[0]) || !/SIL OPEN FONT LICENSE Version 1\.1/.test(bodies[0])) {
    throw new Error('page-fonts: the font packages no longer carry one and the same OFL 1.1 text');
  }
  const text = 'Fonts below: ' + FAMILIES.map((f, i) => f.family + ', ' + heads[i]).join('; ') + '.\n'
    + 'Cut down to the characters of this page (a Modified Version in the terms below).\n\n' + bodies[0];
  if (text.includes('*/')) throw new Error('page-fonts: the licence text would end its comment');
  return '/*\n' + text + '\n*/\n';
}

function fontFaces() {
  const want = pageChars();
  const dirs = FAMILIES.map(f => pkgDir(f.pkg));
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'page-fonts-'));
  try {
    let css = notice(dirs);
    FAMILIES.forEach((f, i) => {
      const ranges = JSON.parse(fs.readFileSync(path.join(dirs[i], 'unicode.json'), 'utf8'));
      for (const script of SCRIPTS) {
        if (!ranges[script]) throw new Error('page-fonts: ' + f.pkg + ' has no ' + script + ' file');
        const covered = parseRange(ranges[script]);
        const points = [...want].filter(c => covered.has(c)).sort((a, b) => a - b);
        const src = path.join(dirs[i], 'files', f.file + '-' + script + '-wght-normal.woff2');
        const out = path.join(tmp, f.file + '-' + script + '.woff2');
        const range = formatRange(points);
        subset(src, out, range, f.limit, tmp);
        css += '@font-face{font-family:"' + f.family + '";font-style:normal;font-weight:' + f.weight
          + ';font-display:swap;src:url(data:font/woff2;base64,' + fs.readFileSync(out).toString('base64')
          + ') format("woff2");unicode-range:' + range + '}\n';
      }
    });
    return css;
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

module.exports = { fontFaces, formatRange, parseRange, PAGE_CHARS, FAMILIES };
