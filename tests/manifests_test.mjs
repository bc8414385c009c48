// The package managers' manifests: made from a zip, they pass; a wrong hash,
// a missing field, a path the zip does not hold, each fails the check.
//
//   node --test tests/manifests_test.mjs   (after npm ci --prefix packaging)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { check, make } from '../packaging/manifests.mjs';

const packaging = join(dirname(fileURLToPath(import.meta.url)), '..', 'packaging');

// A release folder holding a Windows download as the release makes it.
function releaseWithZip() {
  const release = mkdtempSync(join(tmpdir(), 'vortanox-manifests-'));
  const folder = join(release, 'unpacked', 'vortanox-9.8.7-win64');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'vortanox.exe'), 'MZ not really a game');
  writeFileSync(join(folder, 'README.txt'), 'read me\r\n');
  execFileSync('python3', [join(packaging, 'archive.py'), folder,
    join(release, 'vortanox-9.8.7-win64.zip')]);
  return release;
}

test('manifests made from the zip pass the check', () => {
  const release = releaseWithZip();
  make(release);
  assert.deepEqual(check(release), []);
});

// Each case spoils one manifest and names words the check must say.
const spoilt = [
  ['a wrong hash in winget\'s installer', 'Tazzle.Vortanox.installer.yaml',
    (text) => text.replace(/InstallerSha256: \w+/, `InstallerSha256: ${'AB'.repeat(32)}`),
    /winget installer's SHA-256 is ABAB/],
  ['a wrong hash in Scoop\'s', 'vortanox.json',
    (text) => text.replace(/"hash": "\w+"/, `"hash": "${'cd'.repeat(32)}"`), /Scoop's hash is cdcd/],
  ['winget\'s licence missing', 'Tazzle.Vortanox.locale.en-US.yaml',
    (text) => text.replace(/^License: .*\n/m, ''), /must have required property 'License'/],
  ['Scoop\'s homepage missing', 'vortanox.json',
    (text) => text.replace(/ *"homepage": .*\n/, ''), /must have required property 'homepage'/],
  ['a game the zip does not hold', 'Tazzle.Vortanox.installer.yaml',
    (text) => text.replace('win64\\vortanox.exe', 'win64\\game.exe'), /zip holds no .*game\.exe/],
  ['Scoop unpacking the wrong folder', 'vortanox.json',
    (text) => text.replace('"extract_dir": "vortanox-9.8.7-win64"', '"extract_dir": "vortanox"'),
    /zip holds no vortanox\/vortanox\.exe/],
  ['another version', 'Tazzle.Vortanox.yaml',
    (text) => text.replace('PackageVersion: 9.8.7', 'PackageVersion: 9.8.8'), /is not for Tazzle\.Vortanox 9\.8\.7/],
];

for (const [name, file, spoil, said] of spoilt) {
  test(`the check fails on ${name}`, () => {
    const release = releaseWithZip();
    const paths = Object.values(make(release));
    const path = paths.find((each) => each.endsWith(`/${file}`));
    const before = readFileSync(path, 'utf8');
    const after = spoil(before);
    assert.notEqual(after, before, 'the case spoils nothing');
    writeFileSync(path, after);
    const faults = check(release);
    assert.ok(faults.some((fault) => said.test(fault)), `faults: ${faults.join('; ')}`);
  });
}
