// The link format and the rule of what may be typed at a wait, under Node.js:
// the page's own files, loaded as the page bundles them (page_parts.mjs).
//
//   node link_format_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { pageParts } from './page_parts.mjs';

const top = fileURLToPath(new URL('..', import.meta.url));
const parts = pageParts(`${top}web`, ['base26', 'checksum', 'fitsWait', 'gameOfLink', 'linkOf', 'longestText', 'pack', 'spellWait', 'unpack']);
const { base26, checksum, fitsWait, linkOf, longestText, pack, spellWait, unpack } = parts;
// The texts of a link's waits, as an array of this test's own, or why not.
const gameOfLink = (fragment) => {
  const texts = parts.gameOfLink(fragment);
  return typeof texts === 'string' ? texts : Array.from(texts);
};

// The link of a game whose waits had these texts, as the page makes it.
const linkOfTexts = (texts) => linkOf(texts.map((text) => spellWait(false, text)).join(''));
const signed = (inner) => `${inner}~${checksum(inner)}`;

// Numbers drawn the same way on every run.
let drawn = 2024;
const random = (below) => {
  drawn = (drawn * 48271) % 2147483647;
  return drawn % below;
};
const pick = (choices) => choices[random(choices.length)];

// The texts of a game's waits, drawn: answers with their editing keys, and
// keys for pauses, some typed ahead.
function drawnGame() {
  const answers = ['1\r', '2\r', '3\r', '\r', '12\x7f3\r', ' -7 +2\r', '1\r1\r', '0\r', '4\r', '\x151\r'];
  const keys = ['', 'x', 'é', '€', '\x1b[B', '\x1bOP', '\x1b', '2', '\r', '1\r'];
  return Array.from({ length: 1 + random(40) }, () => (random(2) ? pick(answers) : pick(keys)));
}

describe('a game as a link', () => {
  test("doc/web.md's example is the link the page makes of the road of one game", () => {
    const example = /The road of one game is\s+`#([^`]+)`/.exec(readFileSync(`${top}doc/web.md`, 'utf8'));
    assert.ok(example, 'doc/web.md gives the road of one game\'s link');
    const texts = gameOfLink(example[1]);
    assert.ok(Array.isArray(texts), texts);
    assert.deepEqual(texts.filter((text) => text !== ''),
      readFileSync(`${top}tests/transcripts/road-of-one-game.in`, 'utf8').trim().split('\n').map((line) => `${line}\r`));
    assert.equal(linkOfTexts(texts), example[1]);
  });

  test('every game drawn comes back from its link, wait by wait', () => {
    for (let round = 0; round < 500; round += 1) {
      const texts = drawnGame();
      assert.deepEqual(gameOfLink(linkOfTexts(texts)), texts);
    }
  });

  test('unpacking what is packed gives it back, repeats long and overlapping too', () => {
    const pieces = [',', '1.', ',1.,', '3.,,', '!1b!5b!42,', '_+-.', '2.'];
    for (let round = 0; round < 500; round += 1) {
      let text = '';
      while (text.length < random(3000)) text += pick(pieces).repeat(1 + random(50));
      assert.equal(unpack(pack(text)), text);
    }
    assert.equal(unpack(pack(',1.'.repeat(100000))), ',1.'.repeat(100000));
  });

  test('the link the page makes is the only spelling of its game that plays', () => {
    const texts = ['', '1\r', '1\r', '', '', '1\r', '', '', '1\r', '2\r', ''];
    const link = linkOfTexts(texts);
    const body = link.split('~')[1];
    const respelt = {
      'an escape for a digit': body.replace('1', '!31'),
      'an escape for Enter': body.replace('.', '!0d'),
      'a repeat written out': unpack(body),
    };
    for (const [what, other] of Object.entries(respelt)) {
      assert.notEqual(other, body, what);
      assert.equal(gameOfLink(signed(`v2~${other}`)), 'it was changed or cut short', what);
    }
  });

  test('a broken link is refused, and says why', () => {
    const link = linkOfTexts(['', '1\r', '1\r', '', '', '3\r', '', '4\r', '1\r', '2\r', '2\r', '']);
    const [tag, body, sum] = link.split('~');
    const changed = 'it was changed or cut short';
    const broken = [
      ['cut short', link.slice(0, -3), changed],
      ['cut in the middle', link.slice(0, link.length >> 1), changed],
      ['an answer changed', `${tag}~${body.replace('3', '2')}~${sum}`, changed],
      ['its checksum changed', `${tag}~${body}~${sum.slice(0, -1)}${sum.endsWith('a') ? 'b' : 'a'}`, changed],
      ['for another version of the rules', signed(`v3~${body}`), 'it was made for another version of the game'],
      ['of an older version', `v1~${body}~${sum}`, 'it was made for another version of the game'],
      ['not a link of this page', 'section-2', changed],
      ['empty parts', 'v2~~', changed],
      ['a letter outside the alphabet', `${tag}~${body}Q~${sum}`, changed],
      ['a repeat reaching before the start, signed', signed(`${tag}~*CD,`), changed],
      ['a repeat that never ends, signed', signed(`${tag}~1.,*BzzzzzZ`), changed],
      ['a repeat past what a link may hold, signed', signed(`${tag}~1.,*B${base26(longestText)}`), changed],
      ['a byte that is not UTF-8, signed', signed(`${tag}~!ff,`), changed],
      ['text after the last wait, signed', signed(`${tag}~,1.`), changed],
    ];
    for (const [what, fragment, why] of broken) assert.equal(gameOfLink(fragment), why, what);
  });
});

describe('what may be typed at a wait', () => {
  test('at a question, what can be part of an answer and the editing and control keys', () => {
    const cases = [
      ['12 -3 +4\r', true], ['\x7f\x15\x03\x04\x1b\r', true], ['', true],
      ['x', false], ['\t', false], ['\x13', false], ['\x11', false],
      ['\x1b[2J', false], ['\u009b2J', false], ['é', false],
    ];
    for (const [text, fits] of cases) assert.equal(fitsWait(false, text), fits, JSON.stringify(text));
  });

  test('at a pause, one whole key, then what could be typed ahead', () => {
    const cases = [
      ['x', true], ['é', true], ['\x1b[B', true], ['\x1b[1;5A1\r', true], ['\r', true], ['21\r', true],
      ['', false], ['2x', false], ['\u009b', false], ['\x13', false], ['\x1b[2JYOU WIN', false],
    ];
    for (const [text, fits] of cases) assert.equal(fitsWait(true, text), fits, JSON.stringify(text));
  });
});
