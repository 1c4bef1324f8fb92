#!/usr/bin/env node
// Joins the page's style sheets and its script modules into the one HTML file. The
// modules (app/*.js, entry main.js) are bundled by esbuild into one inline script;
// page-check.js first refuses undefined names, imports against the layers of README.md's
// list of modules, and import cycles.
//   node tools/build-page.js [OUT...]      the shipped page (dist/veltor-dzyudo.html)
//   node tools/build-page.js --test [OUT]  the test build (build/test/veltor-dzyudo.html):
//     the same page with every top-level binding of every module on `window`
'use strict';
const fs = require('fs');
const path = require('path');
const esbuild = require('esbuild');
const { fontFaces } = require('./page-fonts');
const { checkModules, layersFrom } = require('./page-check');

const ROOT = path.join(__dirname, '..');
const APP = path.join(ROOT, 'app');
const STYLES = ['base.css', 'pult.css', 'settings.css', 'note.css', 'protocol.css', 'tablo.css', 'narrow.css'];
const ENTRY = 'main.js';
const TEST_OUT = path.join(ROOT, 'build', 'test', 'veltor-dzyudo.html');
// The test build's entry, and the module it loads before main.js: the hook itself.
const HOOK = '\0test-entry';
const HOOK_DEF = '\0test-hook';

// Every listed file must be there: a page without one of its sheets still opens, looks
// wrong, and nothing would say why.
function readAll(dir, names) {
  const missing = names.filter(n => !fs.existsSync(path.join(dir, n)));
  if (missing.length) {
    throw new Error('build-page: missing in ' + path.relative(process.cwd(), dir) + '/: ' + missing.join(', '));
  }
  return names.map(n => fs.readFileSync(path.join(dir, n), 'utf8'));
}

// The page's modules: every script file of app/, the entry among them.
function modules() {
  const names = fs.readdirSync(APP).filter(n => n.endsWith('.js')).sort();
  if (!names.includes(ENTRY)) throw new Error('build-page: missing in app/: ' + ENTRY);
  return new Map(names.map(n => [n, fs.readFileSync(path.join(APP, n), 'utf8')]));
}

// Style sheets: comments, indentation and blank lines go.
function compactCss(src) {
  return src.replace(/\/\*[\s\S]*?\*\//g, '').split('\n').map(l => l.trim()).filter(Boolean).join('\n');
}

// The test build: each module also exports all its top-level bindings and a setter for
// each one that can be assigned (let, function); the hook module puts a getter and that
// setter on `window` under the binding's own name before main.js starts the page, so a
// test reads and replaces S, render or writeDue as it did with the page's globals.
function testPlugin(mods, info) {
  const hookSrc = () => {
    const lines = [];
    let i = 0;
    for (const [file, m] of info) {
      if (file === ENTRY) continue;
      const ns = 'm' + (i++);
      lines.push('import * as ' + ns + " from './" + file + "';");
      for (const [name, kind] of m.top) {
        if (kind === 'import') continue;
        const set = kind === 'let' || kind === 'function' ? ', set: ' + ns + '.__set_' + name : '';
        lines.push('Object.defineProperty(window, ' + JSON.stringify(name) + ', { configurable: true, get: () => ' + ns + '.' + name + set + ' });');
      }
    }
    return lines.join('\n');
  };
  return {
    name: 'test-hook',
    setup(b) {
      // Imports load in their order, each before the importing module's own code.
      b.onResolve({ filter: /^\0test-(entry|hook)$/ }, args => ({ path: args.path, namespace: 'hook' }));
      b.onLoad({ filter: /.*/, namespace: 'hook' }, args => ({
        contents: args.path === HOOK ? "import '" + HOOK_DEF + "';\nimport './" + ENTRY + "';\n" : hookSrc(),
        resolveDir: APP, loader: 'js',
      }));
      b.onLoad({ filter: /\.js$/ }, args => {
        const file = path.relative(APP, args.path);
        const m = info.get(file);
        if (!m || file === ENTRY) return undefined;
        const own = [...m.top].filter(([, kind]) => kind !== 'import');
        const extra = own.filter(([n]) => !m.exported.includes(n)).map(([n]) => n);
        const sets = own.filter(([, kind]) => kind === 'let' || kind === 'function')
          .map(([n]) => 'function __set_' + n + '(v) { ' + n + ' = v; }');
        const names = extra.concat(own.filter(([, kind]) => kind === 'let' || kind === 'function').map(([n]) => '__set_' + n));
        return { contents: mods.get(file) + '\n' + sets.join('\n') + '\nexport { ' + names.join(', ') + ' };\n', loader: 'js' };
      });
    },
  };
}

// The page travels as one file with a size bound: the script without comments and layout
// whitespace, and nothing renamed or rewritten, so it still reads as the sources do.
async function bundle(mods, info, test) {
  const r = await esbuild.build({
    entryPoints: [test ? HOOK : path.join(APP, ENTRY)],
    absWorkingDir: ROOT,
    bundle: true,
    write: false,
    format: 'iife',
    platform: 'browser',
    target: 'esnext',
    minifyWhitespace: true,
    minifyIdentifiers: false,
    minifySyntax: false,
    // A function nothing calls stays too: the page is its sources, as they read.
    treeShaking: false,
    legalComments: 'none',
    charset: 'utf8',
    logLevel: 'silent',
    plugins: test ? [testPlugin(mods, info)] : [],
  });
  return r.outputFiles[0].text.trim();
}

async function buildPage(opts) {
  const o = opts || {};
  const [tpl] = readAll(APP, ['page.html']);
  const css = compactCss(readAll(APP, STYLES).join('\n'));
  const mods = modules();
  const [readme] = readAll(ROOT, ['README.md']);
  const layers = layersFrom(readme);
  if (!layers.length) throw new Error('build-page: README.md has no list of the modules, which gives their layers');
  const { problems, info } = checkModules(mods, ENTRY, layers);
  if (problems.length) throw new Error('build-page: ' + problems.join('\nbuild-page: '));
  let js;
  try {
    js = await bundle(mods, info, !!o.test);
  } catch (e) {
    const msgs = (e.errors || []).map(x => (x.location ? path.relative(ROOT, x.location.file) + ':' + x.location.line + ': ' : '') + x.text);
    throw new Error('build-page: ' + (msgs.length ? msgs.join('\nbuild-page: ') : e.message));
  }
  if (js.includes('</script')) throw new Error('build-page: a script module contains "</script"');
  if (!tpl.includes('/*FONTS*/')) throw new Error('build-page: page.html has no place for the fonts');
  const fonts = fontFaces();
  // Function replacers: the sources may hold "$&" and the like.
  return tpl.replace('/*FONTS*/', () => fonts).replace('/*STYLES*/', () => css).replace('/*SCRIPT*/', () => js);
}

async function main() {
  const args = process.argv.slice(2);
  const test = args[0] === '--test';
  if (test) args.shift();
  const outs = args.length ? args : [test ? TEST_OUT : path.join(ROOT, 'dist', 'veltor-dzyudo.html')];
  let html;
  try {
    html = await buildPage({ test });
  } catch (e) {
    const msg = String(e.message || e);
    process.stderr.write((msg.startsWith('build-page') ? msg : 'build-page: ' + msg) + '\n');
    process.exit(1);
  }
  for (const out of outs) {
    fs.mkdirSync(path.dirname(out), { recursive: true });
    fs.writeFileSync(out, html);
  }
}

if (require.main === module) main();
module.exports = { buildPage, compactCss, STYLES, ENTRY, TEST_OUT };
