// The built site's head and manifest, as a search engine, a home screen and
// a launcher read them: a description of the game, an icon for iOS, an id
// that keeps an installed page the same app across builds, and every icon
// the manifest names there, a PNG of the size it claims.
//
//   node web_site_test.mjs <site folder>
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

const site = process.argv[2];
assert.ok(site && existsSync(join(site, 'index.html')), 'usage: node web_site_test.mjs <site folder>');

// The attributes of each element of a kind in the page's head, by name.
function elements(kind) {
  const head = readFileSync(join(site, 'index.html'), 'utf8').match(/<head>([^]*?)<\/head>/i)?.[1] ?? '';
  return [...head.matchAll(new RegExp(`<${kind}\\b([^>]*)>`, 'gi'))].map(([, attributes]) => Object.fromEntries(
    [...attributes.matchAll(/([\w-]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?/g)]
      .map(([, name, ...value]) => [name.toLowerCase(), value.find((part) => part !== undefined) ?? '']),
  ));
}

// A PNG's width and height, from its header; what is not a PNG fails.
function pngSize(name) {
  const file = join(site, name);
  assert.ok(existsSync(file), `${name} is in the site`);
  const bytes = readFileSync(file);
  assert.ok(bytes.length >= 24 && bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]))
    && bytes.toString('latin1', 12, 16) === 'IHDR', `${name} is a PNG`);
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

test('the head describes the game in a sentence, and names a 180×180 icon for a home screen', () => {
  const descriptions = elements('meta').filter((meta) => meta.name === 'description');
  assert.equal(descriptions.length, 1, 'one description');
  const [{ content = '' }] = descriptions;
  // What a search result shows of it, whole.
  assert.ok(content.trim().length >= 20 && content.length <= 160, `a description of 20 to 160 characters: "${content}"`);
  const touchIcons = elements('link').filter((link) => link.rel?.split(/\s+/).includes('apple-touch-icon'));
  assert.equal(touchIcons.length, 1, 'one apple-touch-icon');
  assert.equal(pngSize(touchIcons[0].href), '180x180', `${touchIcons[0].href} is the size iOS asks for`);
});

test('the manifest has an id, and icons of 192 and 512 for any use and a maskable 512, each the size it says', () => {
  const manifest = JSON.parse(readFileSync(join(site, 'manifest.webmanifest'), 'utf8'));
  assert.equal(typeof manifest.id, 'string', 'an id');
  assert.ok(manifest.id.length > 0, 'an id that is not empty');
  const icons = manifest.icons ?? [];
  for (const icon of icons) {
    assert.equal(icon.type, 'image/png', `${icon.src} is said to be a PNG`);
    assert.equal(pngSize(icon.src), icon.sizes, `${icon.src} is ${icon.sizes}, as the manifest says`);
  }
  // An icon with no purpose is for any use.
  const purposes = (icon) => (icon.purpose ?? 'any').split(/\s+/);
  for (const [purpose, sizes] of [['any', '192x192'], ['any', '512x512'], ['maskable', '512x512']]) {
    assert.ok(icons.some((icon) => icon.sizes === sizes && purposes(icon).includes(purpose)),
      `an icon of ${sizes} for ${purpose} use: ${JSON.stringify(icons)}`);
  }
});
