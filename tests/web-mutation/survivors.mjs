// The mutants StrykerJS left alive in the page's pure modules, against those
// doc/web.md names under "Mutants that live", each with why it changes
// nothing a player sees. Fails on a survivor not named there, and on one
// named there that no longer lives (so the list stays true).
//
//   node tests/web-mutation/survivors.mjs <Stryker's JSON report> doc/web.md
import { readFileSync } from 'node:fs';

const [reportFile, docFile] = process.argv.slice(2);
const report = JSON.parse(readFileSync(reportFile, 'utf8'));

// A mutant as the doc names it: the module, the code as written, what it
// became (whitespace runs as one space); `*` for what it became stands for
// every mutant of that code.
const plain = (text) => text.replace(/\s+/g, ' ').trim();
const keyOf = (module, code, becomes) => `${module} | ${plain(code)} | ${plain(becomes)}`;

function codeAt(source, { start, end }) {
  const lines = source.split('\n');
  if (start.line === end.line) return lines[start.line - 1].slice(start.column - 1, end.column - 1);
  return [lines[start.line - 1].slice(start.column - 1), ...lines.slice(start.line, end.line - 1),
    lines[end.line - 1].slice(0, end.column - 1)].join('\n');
}

const living = new Map();
const timedOut = new Set();  // how a slow machine may end a mutant that lives
const counts = {};
for (const [file, { source, mutants }] of Object.entries(report.files)) {
  for (const mutant of mutants) {
    counts[mutant.status] = (counts[mutant.status] ?? 0) + 1;
    const key = keyOf(file.split('/').pop(), codeAt(source, mutant.location), mutant.replacement ?? '');
    if (mutant.status === 'Timeout') timedOut.add(key);
    if (mutant.status !== 'Survived' && mutant.status !== 'NoCoverage') continue;
    living.set(key, `${file}:${mutant.location.start.line} ${mutant.mutatorName} (${mutant.status})`);
  }
}

// The doc's table: | module | `code` | `becomes` | why |, with \| for a bar.
const doc = readFileSync(docFile, 'utf8');
const section = doc.split(/^### Mutants that live$/m)[1]?.split(/^#/m)[0] ?? '';
const named = new Set();
for (const row of section.split('\n').filter((line) => line.startsWith('| `'))) {
  const cells = row.split(/(?<!\\)\|/).slice(1, -1).map((cell) => cell.trim().replace(/\\\|/g, '|'));
  const unquote = (cell) => cell.replace(/^`|`$/g, '');
  named.add(keyOf(unquote(cells[0]), unquote(cells[1]), unquote(cells[2])));
}

console.log(`mutants: ${Object.entries(counts).map(([status, count]) => `${count} ${status}`).join(', ')}`);
const anyOf = (key) => key.replace(/ \| [^|]*$/, ' | *');
const unexplained = [...living.keys()].filter((key) => !named.has(key) && !named.has(anyOf(key)));
// A named mutant that timed out this time is not known to be killed: a busy
// machine ends a slow test so.
const gone = [...named].filter((key) => !living.has(key) && !timedOut.has(key)
  && ![...living.keys(), ...timedOut].some((alive) => anyOf(alive) === key));
for (const key of unexplained) console.log(`lives, and doc/web.md does not say why: ${living.get(key)}\n  | \`${key.split(' | ').join('` | `').replace(/\|(?! `)/g, '\\|')}\` | why |`);
for (const key of gone) console.log(`named in doc/web.md, but no longer lives: ${key}`);
console.log(`${living.size - unexplained.length} living mutants explained in doc/web.md, ${unexplained.length} not, ${gone.length} named that no longer live`);
process.exitCode = unexplained.length || gone.length ? 1 : 0;
