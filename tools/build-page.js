#!/usr/bin/env node
// Joins the page's style sheets and script units into the one HTML file.
// The order of UNITS matters: later units call into earlier ones at load time
// only through main.js, which runs last.
'use strict';
const fs = require('fs');
const path = require('path');
const { minify } = require('terser');
const { fontFaces } = require('./page-fonts');

const APP = path.join(__dirname, '..', 'app');
const STYLES = ['base.css', 'pult.css', 'settings.css', 'note.css', 'protocol.css', 'tablo.css', 'narrow.css'];
const UNITS = ['state.js', 'sync.js', 'durable.js', 'render.js', 'clock.js', 'rules.js', 'hold.js', 'roster.js', 'pult.js',
  'keys.js', 'queue.js', 'settings.js', 'tablo.js', 'note.js', 'protocol.js', 'mats.js', 'backup.js', 'signals.js', 'wake.js', 'wipe.js', 'main.js'];

// Every listed file must be there: a page without one of its sheets or units still
// opens, looks or works wrong, and nothing would say why.
function readAll(dir, names) {
  const missing = names.filter(n => !fs.existsSync(path.join(dir, n)));
  if (missing.length) {
    throw new Error('build-page: missing in ' + path.relative(process.cwd(), dir) + '/: ' + missing.join(', '));
  }
  return names.map(n => fs.readFileSync(path.join(dir, n), 'utf8'));
}

// The page travels as one file with a size bound, and its sources explain themselves
// in comments: the page gets the script without comments and layout whitespace. Only
// that: no renaming and no rewriting (terser with compress and mangle off), so every
// top-level name stays as the sources have it.
async function compactJs(src) {
  const out = await minify(src, { compress: false, mangle: false, format: { comments: false } });
  return out.code;
}

// Style sheets: comments, indentation and blank lines go.
function compactCss(src) {
  return src.replace(/\/\*[\s\S]*?\*\//g, '').split('\n').map(l => l.trim()).filter(Boolean).join('\n');
}

async function buildPage() {
  const [tpl] = readAll(APP, ['page.html']);
  const css = compactCss(readAll(APP, STYLES).join('\n'));
  const js = await compactJs(readAll(APP, UNITS).join('\n'));
  if (js.includes('</script')) throw new Error('build-page: a script unit contains "</script"');
  if (!tpl.includes('/*FONTS*/')) throw new Error('build-page: page.html has no place for the fonts');
  const fonts = fontFaces();
  // Function replacers: the sources may hold "$&" and the like.
  return tpl.replace('/*FONTS*/', () => fonts).replace('/*STYLES*/', () => css).replace('/*SCRIPT*/', () => js);
}

async function main() {
  const args = process.argv.slice(2);
  const outs = args.length ? args : [path.join(__dirname, '..', 'dist', 'veltor-dzyudo.html')];
  let html;
  try {
    html = await buildPage();
  } catch (e) {
    // terser's syntax errors name the line of the joined script
    const msg = String(e.message || e);
    process.stderr.write((msg.startsWith('build-page') ? msg : 'build-page: ' + msg) +
      (e.line ? ' (line ' + e.line + ' of the joined units)' : '') + '\n');
    process.exit(1);
  }
  for (const out of outs) {
    fs.mkdirSync(path.dirname(out), { recursive: true });
    fs.writeFileSync(out, html);
  }
}

if (require.main === module) main();
module.exports = { buildPage, compactJs, compactCss, STYLES, UNITS };
