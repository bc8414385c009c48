// The page's script as modules: each imports what it uses, from a file that
// is there, and the imports form no cycle; no module reaches for another's
// names through the global scope.
//
//   node web_modules_test.mjs
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const web = fileURLToPath(new URL('../web/', import.meta.url));
const modules = readdirSync(web).filter((file) => file.endsWith('.js'));
// Each module's own imports (`import ... from './x.js'` and `import('./x.js')`).
const importsOf = new Map(modules.map((file) => {
  const source = readFileSync(`${web}${file}`, 'utf8');
  const named = [...source.matchAll(/(?:^import[^'"]*|\bimport\()\s*'\.\/([^']+)'/gm)].map((found) => found[1]);
  return [file, named];
}));

test('every module a module imports is there, and the imports form no cycle', () => {
  for (const [file, named] of importsOf) {
    for (const imported of named) assert.ok(existsSync(`${web}${imported}`), `${file} imports ${imported}`);
  }
  const done = new Set();
  const visit = (file, path) => {
    assert.ok(!path.includes(file), `a cycle: ${[...path, file].join(' -> ')}`);
    if (done.has(file)) return;
    for (const imported of importsOf.get(file) ?? []) visit(imported, [...path, file]);
    done.add(file);
  };
  for (const file of modules) visit(file, []);
  assert.ok(importsOf.get('page.js').length >= 3, 'the page starts from page.js');
});

test('no module sets or reads the page\'s shared names: what one needs of another it imports', () => {
  // The names the modules once shared through one scope, and the globals a
  // module could pass state through.
  for (const file of modules.filter((name) => !['host-contract.js', 'node-host.js'].includes(name))) {
    const source = readFileSync(`${web}${file}`, 'utf8');
    assert.doesNotMatch(source, /\bglobalThis\.|\bwindow\.(?!Module\b|vortanoxTest\b|matchMedia\b|top\b|self\b|addEventListener\b)/,
      `${file} passes nothing through the global scope but the game's settings and the test hook`);
  }
});
