#!/usr/bin/env node
// Joins the page's style sheets and script units into the one HTML file.
// The order of UNITS matters: later units call into earlier ones at load time
// only through main.js, which runs last.
'use strict';
const fs = require('fs');
const path = require('path');

const APP = path.join(__dirname, '..', 'app');
const STYLES = ['base.css', 'pult.css', 'settings.css', 'note.css', 'tablo.css', 'narrow.css'];
const UNITS = ['frame.js', 'clock.js', 'rules.js', 'hold.js', 'roster.js', 'pult.js',
  'settings.js', 'tablo.js', 'note.js', 'signals.js', 'main.js'];

function read(name) {
  return fs.readFileSync(path.join(APP, name), 'utf8');
}

function buildPage() {
  const css = STYLES.filter(f => fs.existsSync(path.join(APP, f))).map(read).join('\n');
  const js = UNITS.map(read).join('\n');
  if (js.includes('</script')) throw new Error('a script unit contains "</script"');
  const tpl = read('page.html');
  // Function replacers: the sources may hold "$&" and the like.
  return tpl.replace('/*STYLES*/', () => css).replace('/*SCRIPT*/', () => js);
}

function main() {
  const args = process.argv.slice(2);
  const outs = args.length ? args : [path.join(__dirname, '..', 'dist', 'veltor-dzyudo.html')];
  const html = buildPage();
  for (const out of outs) {
    fs.mkdirSync(path.dirname(out), { recursive: true });
    fs.writeFileSync(out, html);
  }
}

if (require.main === module) main();
module.exports = { buildPage, STYLES, UNITS };
