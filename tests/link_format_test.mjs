// The link format and the rule of what may be typed at a wait, under Node.js:
// the page's own modules, imported as the page imports them.
//
//   node link_format_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { emptyLine, fitsWait, keptOnLine, longestLine, typeable } from '../web/key-policy.js';
import {
  base26, checksum, gameOfLink, linkOf, longestText, pack, rulesTag, spellWait, unpack,
} from '../web/link-format.js';

const top = fileURLToPath(new URL('..', import.meta.url));
// Tags of the rules before and after these.
const version = Number(rulesTag.slice(1));
const [olderTag, newerTag] = [`v${version - 1}`, `v${version + 1}`];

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
      assert.equal(gameOfLink(signed(`${rulesTag}~${other}`)), 'it was changed or cut short', what);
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
      ['for another version of the rules', signed(`${newerTag}~${body}`), 'it was made for another version of the game'],
      ['of an older version', `${olderTag}~${body}~${sum}`, 'it was made for another version of the game'],
      ['not a link of this page', 'section-2', changed],
      ['empty parts', `${rulesTag}~~`, changed],
      ['a letter outside the alphabet', `${tag}~${body}Q~${sum}`, changed],
      ['a repeat reaching before the start, signed', signed(`${tag}~*CD,`), changed],
      ['a repeat reaching one before the start, signed', signed(`${tag}~1.,*DB,`), changed],
      ['a repeat that never ends, signed', signed(`${tag}~1.,*BzzzzzZ`), changed],
      ['a repeat past what a link may hold, signed', signed(`${tag}~1.,*B${base26(longestText)}`), changed],
      ['a byte that is not UTF-8, signed', signed(`${tag}~!ff,`), changed],
      ['text after the last wait, signed', signed(`${tag}~,1.`), changed],
    ];
    for (const [what, fragment, why] of broken) assert.equal(gameOfLink(fragment), why, what);
  });

  test('a repeat may reach back to the very start, and no further', () => {
    // '1.,' is three characters: a repeat from three back is the start.
    const texts = gameOfLink(signed(`${rulesTag}~1.,*DD`));
    assert.ok(Array.isArray(texts) || texts === 'it was changed or cut short');
    assert.equal(unpack('1.,*DD'), '1.,1.,');
    assert.equal(unpack('1.,*ED'), null);
    assert.equal(unpack('1.,*AD'), null);
  });
});

describe('what may be typed at a wait', () => {
  test('text given at once keeps what a player could type at the wait, and never a control key', () => {
    const cases = [
      [false, '12\n3\r\n', '12\r3\r', false],
      [false, '1a2\x033', '123', true],
      [false, '\x1b[2J1\r', '21\r', true],
      [true, 'x1\n', 'x1\r', false],
      [true, 'hello', 'h', true],
      [true, '\x03 1', ' 1', true],
      [true, '\u009b1', '1', true],
      [true, '\n', '\r', false],
      [false, '', '', false],
    ];
    for (const [keyDue, text, typed, dropped] of cases) {
      assert.deepEqual(typeable(keyDue, text), { text: typed, dropped }, JSON.stringify(text));
      assert.ok(fitsWait(keyDue, typed) || typed === '', `what is kept of ${JSON.stringify(text)} fits its wait`);
    }
  });

  test('a line keeps 4,095 characters, as a terminal does; line ends and editing keys still work', () => {
    const digits = '7'.repeat(300000);
    const long = keptOnLine(emptyLine, `${digits}\r12\r`);
    assert.equal(long.kept, `${'7'.repeat(longestLine)}\r12\r`);
    assert.equal(long.line.length, 0);
    const cases = [
      // [typed, what the line then holds]
      ['12\x7f3', 2], ['12 34\x17', 3], ['12 34\x17\x17', 0], ['123\x15', 0], ['12\x03', 0],
      ['\x16\r1', 2], ['1\x04', 0], ['\x7f\x7f', 0], ['1\x121', 2],
    ];
    for (const [typed, length] of cases) assert.equal(keptOnLine(emptyLine, typed).line.length, length, JSON.stringify(typed));
    // A full line takes no more, but an erase makes room for one.
    const full = keptOnLine(emptyLine, '9'.repeat(longestLine)).line;
    assert.equal(keptOnLine(full, '5').kept, '');
    assert.equal(keptOnLine(full, '\x7f56').kept, '\x7f5');
  });

  test('at a question, what can be part of an answer and the editing and control keys', () => {
    const cases = [
      ['12 -3 +4\r', true], ['\x7f\x15\x03\x04\x17\r', true], ['', true],
      ['x', false], ['\t', false], ['\x13', false], ['\x11', false], ['\x1b', false], ['\x1b1', false],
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
