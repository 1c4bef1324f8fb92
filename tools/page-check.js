// What the page build refuses before it bundles: a name that no module defines, imports
// or finds among the browser's own globals (a misspelling would otherwise surface only
// when a test happens to reach it), a write of another module's binding, an import that
// goes against the layers, and any import cycle. The modules stand in layers, in the order
// of README.md's list of them (layersFrom, the one place that order is written): each
// imports only those before it in the list, and a call the other way is handed in
// (app/wiring.js). A cycle whose modules read each other's bindings while they load is
// named with the read too (the one that loads first would read a binding not yet set).
// Each module is parsed with acorn; scopes are followed as far as the page's code needs.
'use strict';
const acorn = require('acorn');

// The browser's and the language's globals that the page may name.
const BROWSER_GLOBALS = new Set([
  // the language
  'Array', 'ArrayBuffer', 'BigInt', 'Boolean', 'DataView', 'Date', 'Error', 'EvalError', 'Float32Array',
  'Float64Array', 'Function', 'Infinity', 'Int8Array', 'Int16Array', 'Int32Array', 'Intl', 'JSON', 'Map', 'Math',
  'NaN', 'Number', 'Object', 'Promise', 'Proxy', 'RangeError', 'ReferenceError', 'Reflect', 'RegExp', 'Set',
  'String', 'Symbol', 'SyntaxError', 'TypeError', 'URIError', 'Uint8Array', 'Uint8ClampedArray', 'Uint16Array',
  'Uint32Array', 'WeakMap', 'WeakSet', 'decodeURIComponent', 'encodeURIComponent', 'globalThis', 'isFinite',
  'isNaN', 'parseFloat', 'parseInt', 'undefined', 'structuredClone', 'queueMicrotask',
  // the window
  'window', 'self', 'document', 'location', 'history', 'navigator', 'screen', 'performance', 'localStorage',
  'sessionStorage', 'indexedDB', 'IDBKeyRange', 'console', 'alert', 'confirm', 'prompt', 'open', 'print',
  'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'requestAnimationFrame', 'cancelAnimationFrame',
  'requestIdleCallback', 'cancelIdleCallback', 'getComputedStyle', 'matchMedia', 'scheduler', 'addEventListener',
  'removeEventListener', 'innerWidth', 'innerHeight', 'devicePixelRatio', 'crypto', 'fetch', 'atob', 'btoa',
  'BroadcastChannel', 'Blob', 'File', 'FileReader', 'URL', 'URLSearchParams', 'TextEncoder', 'TextDecoder',
  'Node', 'Element', 'HTMLElement', 'Event', 'CustomEvent', 'KeyboardEvent', 'PointerEvent', 'MutationObserver',
  'ResizeObserver', 'IntersectionObserver', 'PerformanceObserver', 'AudioContext', 'webkitAudioContext',
  'OfflineAudioContext', 'DOMException', 'AbortController', 'Image', 'Audio', 'CSS', 'FontFace',
]);

function parse(src, file) {
  try {
    return acorn.parse(src, { ecmaVersion: 'latest', sourceType: 'module', locations: true });
  } catch (e) {
    throw new Error('build-page: ' + file + ': ' + e.message);
  }
}

function declare(scope, pat) {
  if (!pat) return;
  if (pat.type === 'Identifier') scope.add(pat.name);
  else if (pat.type === 'ArrayPattern') pat.elements.forEach(e => declare(scope, e));
  else if (pat.type === 'ObjectPattern') pat.properties.forEach(p => declare(scope, p.type === 'RestElement' ? p.argument : p.value));
  else if (pat.type === 'AssignmentPattern') declare(scope, pat.left);
  else if (pat.type === 'RestElement') declare(scope, pat.argument);
}

// var and function declarations of a function body, wherever they stand in it.
function hoisted(body, scope) {
  (function walk(n) {
    if (!n || typeof n !== 'object') return;
    if (Array.isArray(n)) { n.forEach(walk); return; }
    if (n.type === 'FunctionDeclaration') { scope.add(n.id.name); return; }
    if (n.type === 'FunctionExpression' || n.type === 'ArrowFunctionExpression') return;
    if (n.type === 'VariableDeclaration' && n.kind === 'var') n.declarations.forEach(d => declare(scope, d.id));
    for (const k in n) if (k !== 'type' && n[k] && typeof n[k] === 'object') walk(n[k]);
  })(body);
}

function blockDecls(stmts, scope) {
  for (const s of stmts) {
    if (s.type === 'VariableDeclaration' && s.kind !== 'var') s.declarations.forEach(d => declare(scope, d.id));
    if ((s.type === 'FunctionDeclaration' || s.type === 'ClassDeclaration') && s.id) scope.add(s.id.name);
  }
}

const isFn = n => n && (n.type === 'FunctionExpression' || n.type === 'ArrowFunctionExpression');

// One module: its top-level bindings (kind: function, let, const, class, import), its
// imports (name → source), the modules it imports (a bare `import './x.js'` too), its export names, and every free use of a top-level or global
// name with where it stands: `fn` the top-level function whose body holds it, or null for
// code run as the module loads (top-level statements, functions called right there, and
// callbacks handed to a call made there).
function moduleInfo(src, file) {
  const ast = parse(src, file);
  const top = new Map();
  const imports = new Map();
  const sources = [];
  const exported = [];
  const uses = [];
  for (const n of ast.body) {
    if (n.type === 'ImportDeclaration') {
      if (!sources.includes(n.source.value)) sources.push(n.source.value);
      for (const s of n.specifiers) {
        top.set(s.local.name, 'import');
        imports.set(s.local.name, { from: n.source.value, name: s.imported ? s.imported.name : '*' });
      }
    } else {
      if (n.type === 'ExportNamedDeclaration' && !n.declaration) for (const s of n.specifiers) exported.push(s.exported.name);
      const d = n.type === 'ExportNamedDeclaration' || n.type === 'ExportDefaultDeclaration' ? n.declaration : n;
      if (!d) continue;
      if (d.type === 'FunctionDeclaration' || d.type === 'ClassDeclaration') top.set(d.id.name, d.type === 'ClassDeclaration' ? 'class' : 'function');
      if (d.type === 'VariableDeclaration') for (const x of d.declarations) { const s = new Set(); declare(s, x.id); for (const k of s) top.set(k, d.kind); }
    }
  }
  const lookup = (scopes, name) => { for (let i = scopes.length - 1; i > 0; i--) if (scopes[i].has(name)) return true; return false; };
  const ref = (id, scopes, fn, write) => {
    if (!lookup(scopes, id.name)) uses.push({ name: id.name, fn, write, line: id.loc.start.line });
  };
  function fnBody(n, scopes, fn) {
    const sc = new Set(['arguments']);
    if (n.type === 'FunctionExpression' && n.id) sc.add(n.id.name);
    n.params.forEach(p => declare(sc, p));
    if (n.body.type === 'BlockStatement') { hoisted(n.body.body, sc); blockDecls(n.body.body, sc); }
    const s2 = scopes.concat([sc]);
    n.params.forEach(p => pat(p, s2, fn, false));
    if (n.body.type === 'BlockStatement') n.body.body.forEach(x => visit(x, s2, fn)); else visit(n.body, s2, fn);
  }
  // `fn`: the function whose body this is; at load time null. A function expression met at
  // load time runs later (an action table's entries) unless it is called or handed to a
  // call right there; it then counts as that function's body ('later').
  function visit(n, scopes, fn) {
    if (!n || typeof n !== 'object') return;
    if (Array.isArray(n)) { n.forEach(x => visit(x, scopes, fn)); return; }
    switch (n.type) {
      case 'Identifier': ref(n, scopes, fn, false); return;
      case 'ImportDeclaration': return;
      // An export list reads nothing: the names are bound, not evaluated.
      case 'ExportNamedDeclaration': if (n.declaration) visit(n.declaration, scopes, fn); return;
      case 'MemberExpression': visit(n.object, scopes, fn); if (n.computed) visit(n.property, scopes, fn); return;
      case 'Property': if (n.computed) visit(n.key, scopes, fn); visit(n.value, scopes, fn); return;
      case 'PropertyDefinition': case 'MethodDefinition': if (n.computed) visit(n.key, scopes, fn); visit(n.value, scopes, fn); return;
      case 'LabeledStatement': visit(n.body, scopes, fn); return;
      case 'BreakStatement': case 'ContinueStatement': case 'MetaProperty': return;
      case 'AssignmentExpression': pat(n.left, scopes, fn, true); if (n.operator !== '=' && n.left.type === 'Identifier') ref(n.left, scopes, fn, false); visit(n.right, scopes, fn); return;
      case 'UpdateExpression': if (n.argument.type === 'Identifier') { ref(n.argument, scopes, fn, true); ref(n.argument, scopes, fn, false); } else visit(n.argument, scopes, fn); return;
      case 'CallExpression': case 'NewExpression':
        if (isFn(n.callee)) fnBody(n.callee, scopes, fn); else visit(n.callee, scopes, fn);
        n.arguments.forEach(a => { if (isFn(a)) fnBody(a, scopes, fn); else visit(a, scopes, fn); });
        return;
      case 'FunctionDeclaration': fnBody(n, scopes, scopes.length === 1 ? n.id.name : fn); return;
      case 'FunctionExpression': case 'ArrowFunctionExpression': fnBody(n, scopes, fn === null ? 'later' : fn); return;
      case 'ClassDeclaration': case 'ClassExpression': visit(n.superClass, scopes, fn); visit(n.body, scopes, fn === null ? 'later' : fn); return;
      case 'BlockStatement': case 'StaticBlock': { const sc = new Set(); blockDecls(n.body, sc); n.body.forEach(x => visit(x, scopes.concat([sc]), fn)); return; }
      case 'ForStatement': case 'ForInStatement': case 'ForOfStatement': {
        const sc = new Set(); const init = n.init || n.left;
        if (init && init.type === 'VariableDeclaration' && init.kind !== 'var') init.declarations.forEach(d => declare(sc, d.id));
        const s2 = scopes.concat([sc]);
        if (n.left && n.left.type !== 'VariableDeclaration') pat(n.left, s2, fn, true); else visit(n.left, s2, fn);
        for (const k of ['init', 'test', 'update', 'right', 'body']) visit(n[k], s2, fn);
        return;
      }
      case 'CatchClause': { const sc = new Set(); declare(sc, n.param); visit(n.body, scopes.concat([sc]), fn); return; }
      case 'VariableDeclaration': n.declarations.forEach(d => { pat(d.id, scopes, fn, false); visit(d.init, scopes, fn); }); return;
    }
    for (const k in n) if (k !== 'type' && k !== 'loc' && n[k] && typeof n[k] === 'object') visit(n[k], scopes, fn);
  }
  // A pattern: the names it writes (assignments only), its defaults and computed keys.
  function pat(p, scopes, fn, write) {
    if (!p) return;
    if (p.type === 'Identifier') { if (write) ref(p, scopes, fn, true); }
    else if (p.type === 'MemberExpression') visit(p, scopes, fn);
    else if (p.type === 'AssignmentPattern') { pat(p.left, scopes, fn, write); visit(p.right, scopes, fn); }
    else if (p.type === 'ArrayPattern') p.elements.forEach(e => pat(e, scopes, fn, write));
    else if (p.type === 'ObjectPattern') p.properties.forEach(q => { if (q.computed) visit(q.key, scopes, fn); pat(q.type === 'RestElement' ? q.argument : q.value, scopes, fn, write); });
    else if (p.type === 'RestElement') pat(p.argument, scopes, fn, write);
  }
  visit(ast.body, [new Set(top.keys())], null);
  return { top, imports, sources, exported, uses };
}

// Strongly connected parts of the import graph with more than one module (Tarjan).
function cycles(graph) {
  let index = 0;
  const idx = new Map(), low = new Map(), stack = [], on = new Set(), out = [];
  const strong = v => {
    idx.set(v, index); low.set(v, index); index++;
    stack.push(v); on.add(v);
    for (const w of graph.get(v) || []) {
      if (!idx.has(w)) { strong(w); low.set(v, Math.min(low.get(v), low.get(w))); }
      else if (on.has(w)) low.set(v, Math.min(low.get(v), idx.get(w)));
    }
    if (low.get(v) === idx.get(v)) {
      const part = [];
      let w;
      do { w = stack.pop(); on.delete(w); part.push(w); } while (w !== v);
      if (part.length > 1 || (graph.get(v) || []).includes(v)) out.push(part.sort());
    }
  };
  for (const v of graph.keys()) if (!idx.has(v)) strong(v);
  return out;
}

// One cycle through a strongly connected part, from its first module back to it by the
// fewest imports: what a reader follows to see why the part is one.
function cyclePath(graph, part) {
  const start = part[0];
  const from = new Map([[start, null]]);
  const todo = [start];
  while (todo.length) {
    const v = todo.shift();
    for (const w of graph.get(v) || []) {
      if (w === start) {
        const path = [start];
        for (let x = v; x !== start; x = from.get(x)) path.splice(1, 0, x);
        return path.concat(start);
      }
      if (part.includes(w) && !from.has(w)) { from.set(w, v); todo.push(w); }
    }
  }
  return part.concat(start);
}

// The layer order as README.md writes it: the modules of its list of them, in its order.
// The list follows the sentence that begins "The modules stand in layers" and ends with the
// next item of the layout; each entry names its module first, "`x.js` — what it holds", as
// an item of its own or after a ";" (several short ones to an item, wrapped as they come). A module named inside
// an entry's text is no entry. Empty when the README has no such list.
function layersFrom(readme) {
  const at = readme.search(/The modules stand in\s+layers/);
  if (at < 0) return [];
  const rest = readme.slice(at);
  const end = rest.search(/\n- /);
  const list = end < 0 ? rest : rest.slice(0, end);
  return [...list.matchAll(/(?:^[ \t]+- |;\s+)`([\w.-]+\.js)`\s+—/gm)].map(m => m[1]);
}

// An import from a module after the importer in the layer order, each named with both files.
function layerProblems(graph, layers) {
  const rank = new Map(layers.map((f, i) => [f, i]));
  const problems = [];
  for (const f of layers) if (!graph.has(f)) problems.push('README.md lists ' + f + ' among the modules, and app/ has none');
  for (const [file, deps] of graph) {
    if (!rank.has(file)) {
      problems.push(file + ' is not in README.md\'s list of modules, which gives each module its layer');
      continue;
    }
    for (const d of deps) {
      if (rank.has(d) && rank.get(d) > rank.get(file)) {
        problems.push(file + ' imports ' + d + ', which stands after it in README.md\'s list of modules: a module ' +
          'imports only those before it (hand the call in through wiring.js)');
      }
    }
  }
  return problems;
}

// `mods`: file name → source; `entry`: the module the page starts from; `layers`: the layer
// order (layersFrom), or none to check no layers. Returns the problems found, one line each.
function checkModules(mods, entry, layers) {
  const info = new Map();
  const problems = [];
  for (const [file, src] of mods) info.set(file, moduleInfo(src, file));
  const graph = new Map();
  const missing = new Set();
  for (const [file, m] of info) {
    const deps = [];
    for (const src of m.sources) {
      const from = src.replace(/^\.\//, '');
      if (!info.has(from)) {
        if (!missing.has(from)) problems.push('missing in app/: ' + from + ' (imported by ' + file + ')');
        missing.add(from);
      } else deps.push(from);
    }
    for (const [, im] of m.imports) {
      const from = im.from.replace(/^\.\//, '');
      if (info.has(from) && im.name !== '*' && !info.get(from).exported.includes(im.name)) problems.push(file + ': ' + im.name + ' is not exported by ' + from);
    }
    graph.set(file, deps);
    for (const u of m.uses) {
      if (m.top.has(u.name)) {
        if (u.write && m.top.get(u.name) === 'import') problems.push(file + ':' + u.line + ': ' + u.name + ' is written here but belongs to ' + m.imports.get(u.name).from + ' (give it a setter there)');
        continue;
      }
      if (!BROWSER_GLOBALS.has(u.name)) problems.push(file + ':' + u.line + ': ' + u.name + ' is not defined');
    }
  }
  if (layers) problems.push(...layerProblems(graph, layers));
  for (const part of cycles(graph)) {
    problems.push('import cycle: ' + cyclePath(graph, part).join(' → ') +
      ' (a module imports only those before it in the layers: hand the call in through wiring.js)');
  }
  // The order in which the modules load: each after the ones it imports, in the order of its
  // import lines, as the browser and the bundle run them.
  const order = [];
  const seen = new Set();
  const load = f => {
    if (seen.has(f)) return;
    seen.add(f);
    for (const d of graph.get(f) || []) load(d);
    order.push(f);
  };
  load(entry);
  for (const f of info.keys()) load(f);
  const rank = new Map(order.map((f, i) => [f, i]));
  // What runs while a module loads: its top-level code, the functions that code calls or
  // names (its own and imported ones), and what those reach in turn. A let, const or class
  // of a module that has not loaded yet is read before it is set; a function of one is
  // there already, and only what its body reads matters.
  for (const file of order) {
    const todo = [[file, null]];
    const done = new Set();
    const told = new Set();
    while (todo.length) {
      const [mod, fn] = todo.pop();
      const key = mod + ' ' + fn;
      if (done.has(key)) continue;
      done.add(key);
      const m = info.get(mod);
      for (const u of m.uses) {
        if (u.fn !== fn) continue;
        let at = mod, name = u.name;
        const im = m.imports.get(name);
        if (im) { at = im.from.replace(/^\.\//, ''); name = im.name; }
        const d = info.get(at);
        if (!d || !d.top.has(name)) continue;
        const kind = d.top.get(name);
        if (kind === 'function') todo.push([at, name]);
        else if (at !== file && rank.get(at) > rank.get(file) && !told.has(at + name)) {
          told.add(at + name);
          problems.push(mod + ':' + u.line + ': ' + name + ' of ' + at + ' is read while ' + file + ' loads, before ' + at +
            ' has loaded (the two import each other): move what it needs out of the cycle or hand it in later');
        }
      }
    }
  }
  return { problems, info, graph };
}

module.exports = { checkModules, layersFrom, moduleInfo, cycles, cyclePath, BROWSER_GLOBALS };
