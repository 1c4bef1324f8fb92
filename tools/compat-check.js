#!/usr/bin/env node
// Checks the built page against the last browsers of Windows 7, which the installer's
// manifest still claims: Chrome and Edge 109, Firefox ESR 115. The script goes through
// eslint-plugin-compat (MDN's data), the styles, the page's and the print windows'
// (texts the script writes), through doiuse (caniuse's data). A feature the baseline lacks
// fails the build unless it is listed below with the fallback the page has for it.
'use strict';
const fs = require('fs');
const path = require('path');
const { Linter } = require('eslint');
const espree = require('espree');
const compat = require('eslint-plugin-compat');
const postcss = require('postcss');
const doiuse = require('doiuse');

const BASELINE = ['chrome 109', 'edge 109', 'firefox 115'];

// Script features used behind a test for them, with what runs without them (MDN's data
// may learn them: they then count as present).
const SCRIPT_FALLBACKS = {
  // state.js afterPaint, render.js noteLater: setTimeout (app/tests/compat.test.js runs it)
  'scheduler.postTask': 'setTimeout',
  // wake.js wakeOk: without it the screen sleeps as the system says (app/tests/wake.test.js)
  'navigator.wakeLock': 'nothing',
};

// Style features the baseline lacks wholly or in part, each with the declaration it is
// allowed in (property: value) and why it is harmless there.
const STYLE_FALLBACKS = [
  [['extended-system-fonts', 'font-family.ui-monospace'], /^font-family: ui-monospace, .+, monospace$/,
    'the fonts after it'],
  // A drawing hint: Firefox 115 draws the whole list, and the note card at once on a cold start.
  [['css-content-visibility', 'content-visibility.auto', 'content-visibility.hidden'],
    /^content-visibility: (auto|hidden)$/, 'drawn in full'],
  [['text-wrap.balance'], /^text-wrap: balance$/, 'wrapped as any text'],
  // caniuse counts a grid's column-gap and any break-inside or break-before as multi-column
  // layout; the sheets break pages, where both honour break-inside: avoid and break-before:
  // page (MDN).
  [['multicolumn'], /^column-gap: |^break-inside: (avoid|auto)$|^break-before: page$/, 'a grid gap; a page break'],
  [['css-boxdecorationbreak', 'box-decoration-break.clone'], /^(-webkit-)?box-decoration-break: clone$/,
    'Chrome 109 reads the -webkit- form beside it'],
  [['print-color-adjust.exact'], /^print-color-adjust: exact$/, 'Chrome 109 reads the -webkit- form beside it'],
  // Only the element's own role in the accessibility tree is what the baseline lacks, and
  // it is a plain div (the pair card's column).
  [['css-display-contents'], /^display: contents$/, 'a plain box without a role'],
  // The print windows: the paper size and margins, printed by both.
  [['css-paged-media'], /^size: A4( landscape)?$|^@page$/, 'printed by both'],
];

// Keywords in a value that MDN's data knows for the property (justify-content's "safe",
// say), which caniuse has no entry for.
const bcd = require('@mdn/browser-compat-data');
const BASE_VERSIONS = Object.fromEntries(BASELINE.map(b => b.split(' ')));

function supported(stmt, version) {
  return [].concat(stmt || []).some(s => {
    if (s.flags || s.prefix || s.alternative_name || s.partial_implementation) return false;
    const add = String(s.version_added).replace('≤', '');
    if (!/^\d+(\.\d+)?$/.test(add) || Number(add) > version) return false;
    return !s.version_removed || Number(String(s.version_removed).replace('≤', '')) > version;
  });
}

function valueGaps(prop, value) {
  const data = bcd.css.properties[prop];
  if (!data || prop.startsWith('-')) return [];
  const words = new Set(value.toLowerCase().match(/[a-z][a-z-]*/g) || []);
  const out = [];
  const walk = (node, name) => {
    for (const [k, sub] of Object.entries(node)) {
      if (k === '__compat') continue;
      const parts = k.split('_');
      if (sub.__compat && parts.some(p => words.has(p))) {
        const lack = Object.entries(BASE_VERSIONS).filter(([b, v]) => !supported(sub.__compat.support[b], Number(v)));
        if (lack.length) out.push([name + '.' + k, lack.map(([b, v]) => b + ' ' + v)]);
      }
      if (/_context$/.test(k)) walk(sub, name + '.' + k);
    }
  };
  walk(data, prop);
  return out;
}

function pageParts(html) {
  const at = html.lastIndexOf('<script>');
  const end = html.indexOf('</script>', at);
  if (at < 0 || end < 0) throw new Error('no script in the page');
  const script = html.slice(at + 8, end);
  const styles = [...html.slice(0, at).matchAll(/<style[^>]*>([\s\S]*?)<\/style>/g)]
    .map(m => m[1]).filter(css => !/^\s*@font-face/.test(css));
  return { script, styles };
}

// The print windows' sheets: top-level constants named *CSS (var in the bundle), joined from texts and each
// other. A part made by a call (rules drawn per row) is not read: it stands between whole
// rules, so the rest still parses.
function printSheets(script) {
  const ast = espree.parse(script, { ecmaVersion: 2022, sourceType: 'script' });
  const known = new Map();
  // The bundle wraps the modules in one function: its statements are the page's top level.
  let body = ast.body;
  const call = body.length === 1 && body[0].type === 'ExpressionStatement' ? body[0].expression : null;
  if (call && call.type === 'CallExpression' && /FunctionExpression$/.test(call.callee.type) &&
      call.callee.body.type === 'BlockStatement') body = call.callee.body.body;
  const value = node => {
    if (node.type === 'Literal' && typeof node.value === 'string') return node.value;
    if (node.type === 'TemplateLiteral' && node.expressions.length === 0) return node.quasis[0].value.cooked;
    if (node.type === 'Identifier' && known.has(node.name)) return known.get(node.name);
    if (node.type === 'BinaryExpression' && node.operator === '+') return value(node.left) + value(node.right);
    return '';
  };
  for (const st of body) {
    if (st.type !== 'VariableDeclaration') continue;
    for (const d of st.declarations) {
      if (d.id.type === 'Identifier' && /CSS$/.test(d.id.name) && d.init) known.set(d.id.name, value(d.init));
    }
  }
  if (!known.size) throw new Error('no print sheets found in the script');
  return known;
}

function checkScript(script) {
  const linter = new Linter({ configType: 'flat' });
  const msgs = linter.verify(script, [{
    languageOptions: { ecmaVersion: 2022, sourceType: 'script' },
    plugins: { compat },
    rules: { 'compat/compat': 'error' },
    settings: { browsers: BASELINE, polyfills: Object.keys(SCRIPT_FALLBACKS) },
  }]);
  return msgs.map(m => 'script, line ' + m.line + ': ' + m.message);
}

async function checkStyles(name, css) {
  const found = [];
  const allowed = (feature, text) => STYLE_FALLBACKS.some(([f, re]) => f.includes(feature) && re.test(text));
  const declText = node => node.type === 'decl' ? node.prop + ': ' + node.value : node.type === 'atrule' ? '@' + node.name : '';
  await postcss([doiuse({
    browsers: BASELINE,
    onFeatureUsage: u => {
      if (!allowed(u.feature, declText(u.usage))) found.push(name + ': ' + u.message + ' in "' + declText(u.usage) + '"');
    },
  })]).process(css, { from: undefined }).then(r => r.root.walkDecls(d => {
    for (const [feature, lack] of valueGaps(d.prop, d.value)) {
      if (!allowed(feature, declText(d))) found.push(name + ': "' + declText(d) + '" (' + feature + ') not in ' + lack.join(', '));
    }
  }));
  return found;
}

async function check(html) {
  const { script, styles } = pageParts(html);
  const out = checkScript(script);
  for (const [i, css] of styles.entries()) out.push(...await checkStyles('page style sheet ' + (i + 1), css));
  for (const [name, css] of printSheets(script)) out.push(...await checkStyles(name, css));
  return out;
}

async function main() {
  const file = process.argv[2] || path.join(__dirname, '..', 'dist', 'veltor-dzyudo.html');
  let out;
  try {
    out = await check(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    process.stderr.write('compat-check: ' + (e.message || e) + '\n');
    process.exit(1);
  }
  if (out.length) {
    process.stderr.write('compat-check: the page uses what ' + BASELINE.join(', ') + ' lack:\n' +
      out.map(l => '  ' + l).join('\n') + '\n');
    process.exit(1);
  }
}

if (require.main === module) main();
module.exports = { check, BASELINE };
