// The link format and the rule of what may be typed at a wait, under Node.js:
// the page's own modules, imported as the page imports them.
//
//   node link_format_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  emptyLine, firstKeyLength, fitsWait, keptOnLine, longestLine, typeable,
} from '../web/key-policy.js';
import {
  base26, checksum, gameOfLink, linkOf, longestText, pack, rulesTag, spellWait, unpack,
} from '../web/link-format.js';
import { takeOneKey } from '../web/one-key.js';
import { newWaits } from '../web/waits.js';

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
      ['a character the page never spells, signed', signed(`${tag}~1.,Q,`), changed],
      ['an escape for a plus, signed', signed(`${tag}~!2b1.,`), changed],
      ['an escape for a minus, signed', signed(`${tag}~!2d1.,`), changed],
      ['a repeat without its numbers, signed', signed(`${tag}~1.,*x,`), changed],
      // Not a link of any version: what it says of itself is not believed.
      ['junk before a link of another version', `%${signed(`${newerTag}~${body}`)}`, changed],
      ['junk after a link of another version', `${signed(`${newerTag}~${body}`)}%`, changed],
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

  test('a repeat is a star and two numbers, of one character or more', () => {
    const cases = [
      ['1.,*BB', '1.,,'], ['1.,*CE', '1.,.,.,'], ['1.,*BA', null], ['1.,*B', null], ['1.,*', null],
      ['1.,*x*BB', null], ['1.,*bB', null],
    ];
    for (const [packed, text] of cases) assert.equal(unpack(packed), text, packed);
  });

  test('a game as long as a link may hold makes a link that plays; a character more makes none', () => {
    // Waits passed with nothing typed, packed as one long repeat.
    const longest = ','.repeat(longestText);
    const texts = gameOfLink(linkOf(longest));
    assert.ok(Array.isArray(texts), texts);
    assert.equal(texts.length, longestText);
    assert.equal(linkOf(`${longest},`), null);
  });

  test('texts of every kind come back from their link, the empty game too', () => {
    const games = [
      [],
      // A zero-width no-break space as a key, answers typed after it.
      ['\ufeff1\r', '\ufeff'],
      // Keys spelt with characters the link's own spelling uses.
      ['!1\r', '.1\r', ',1\r', '*1\r', '_1\r', '~1\r', '#1\r', '"1\r', '/'],
      ['\u{1f600}2\r', '\u{10ffff}', '\u0800', '\u07ff'],
      // A long repeat from far back: a game of 400 answers, played twice.
      [...Array(800).keys()].map((at) => `${(at % 400) * 7}\r`),
    ];
    for (const texts of games) assert.deepEqual(gameOfLink(linkOfTexts(texts)), texts, JSON.stringify(texts));
  });

  test('a link keeps the form this version gives it, so that links already shared still play', () => {
    // Games whose repeats could each be packed more ways than one.
    const answers = (n) => ['5\r', '1234567\r', ...Array(n).fill('1234\r'), '9\r', '1234567\r'];
    const cases = [
      // The longest repeat is from the oldest of the sixteen places kept of
      // its first four characters ...
      [answers(15), 'v2~5.,1234567*JG*GdI9*dYL~jizq9t'],
      // ... and from a seventeenth, no longer kept, it is not taken.
      [answers(16), 'v2~5.,1234567*JG*GdO9*JG*eEF~1m9cimv'],
      // Of places with repeats as long, the nearest.
      [['1234567\r', ...Array(14).fill('1234\r'), '9\r', '1234567\r'], 'v2~1234567.,*JE*GdC9*JG*dSF~sx6855'],
      // A repeat no longer than its reference is written out.
      [['12\r', ...'34567890'.split('').map((digit) => `${digit}\r`), '11\r', '13\r', '14\r', '12\r', '9\r'],
        'v2~12.,3.,4.,5.,6.,7.,8.,9.,0.,11.,13.,14.,12*WF~wjk2mf'],
    ];
    for (const [texts, link] of cases) {
      assert.equal(linkOfTexts(texts), link);
      assert.deepEqual(gameOfLink(link), texts);
    }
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
      // Erasing on an empty line; Ctrl-W over the blanks after a word, and
      // after erasing; Ctrl-V's next key goes in as it is, an erase key too.
      ['\x7f', 0], ['\x15', 0], ['\x17', 0], ['12 34 \x17', 3], ['12 34\x7f\x7f\x17', 0],
      ['12 34\x7f\x17', 3], ['\x16\x7f', 1], ['1\x16\x17\x17', 0], ['\x16\x15', 1],
    ];
    for (const [typed, length] of cases) {
      const { line, kept } = keptOnLine(emptyLine, typed);
      assert.equal(line.length, length, JSON.stringify(typed));
      assert.equal(kept, typed, `${JSON.stringify(typed)}: every key of a line within its limit goes in`);
    }
    // Each key that ends or clears a line (Enter, Ctrl-J, Ctrl-D, the
    // signals, Ctrl-U) makes room for a new one as long.
    for (const end of ['\r', '\n', '\x04', '\x03', '\x1c', '\x1a', '\x15']) {
      const typed = `${'7'.repeat(4000)}${end}${'8'.repeat(4000)}`;
      const { line, kept } = keptOnLine(emptyLine, typed);
      assert.ok(kept === typed && line.length === 4000, JSON.stringify(end));
    }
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
      // A letter of two UTF-16 units is one key.
      ['\u{1f600}1\r', true], ['\u{1f600}\u{1f600}', false],
      // No key is longer than 64 bytes: an escape sequence longer than any
      // key sends is not one key.
      [`\x1b[${'1'.repeat(61)}A`, true], [`\x1b[${'1'.repeat(62)}A`, false],
    ];
    for (const [text, fits] of cases) assert.equal(fitsWait(true, text), fits, JSON.stringify(text));
  });

  test("a key press is taken whole and not a byte more, by the rule of the game's own terminal host", () => {
    const utf8 = (text) => [...new TextEncoder().encode(text)];
    const cases = [
      // [what, its bytes then those that follow it, how many bytes the key has]
      ['a letter', utf8('q1'), 1],
      ['Enter', utf8('\r1'), 1],
      ['a letter of two bytes', utf8('\u00e91'), 2],
      ['the lowest lead byte of two', [0xc0, 0x80, 0x31], 2],
      ['the last letter of two bytes', utf8('\u07ff1'), 2],
      ['the first letter of three bytes', utf8('\u08001'), 3],
      ['a letter of three bytes', utf8('\u20ac1'), 3],
      ['the first letter of four bytes', utf8('\u{10000}1'), 4],
      ['a letter of four bytes', utf8('\u{1f600}1'), 4],
      ['a letter cut short', [0xe2, 0x82], 2],
      ['a letter of four bytes cut short', [0xf0, 0x9f], 2],
      ['Esc alone', [0x1b], 1],
      ['Alt with a key', utf8('\x1bx1'), 2],
      ['an arrow', utf8('\x1b[A1'), 3],
      ['Ctrl with an arrow', utf8('\x1b[1;5A1'), 6],
      ['F1 as some terminals send it', utf8('\x1bOP1'), 3],
      ['Delete, its final byte the last there is', utf8('\x1b[3~1'), 4],
      ['a final byte the first there is', utf8('\x1b[@x'), 3],
      ['a parameter byte the last there is', utf8('\x1b[?A1'), 4],
      ['Del is no final byte', [0x1b, 0x5b, 0x7f, 0x41, 0x31], 4],
      ['an escape sequence cut short', utf8('\x1b[12'), 4],
      ['Esc O cut short', utf8('\x1bO'), 2],
    ];
    for (const [what, bytes, length] of cases) {
      let taken = 1;
      takeOneKey(bytes[0], () => (taken < bytes.length ? bytes[taken++] : undefined));
      assert.equal(taken, length, what);
    }
  });

  test('how many characters the first key of a text has', () => {
    const cases = [
      ['', 0], ['x1', 1], ['\x7f1', 1], ['\x1b', 1], ['\x1b[A1', 3], ['\x1bOP1', 3], ['\u00e91', 1],
      ['\u20ac1', 1], ['\u{1f600}1', 2], ['\u00801', 1],
      [`\x1b[${'1'.repeat(61)}A1`, 64], [`\x1b[${'1'.repeat(70)}A`, 64],
    ];
    for (const [text, length] of cases) assert.equal(firstKeyLength(text), length, JSON.stringify(text));
  });
});

describe("a game's waits, as its link keeps them", () => {
  test('nothing is typed while the game waits for nothing', () => {
    const waits = newWaits();
    assert.equal(waits.take('1\r'), null);
    waits.begin(false);
    waits.end();
    assert.equal(waits.take('1\r'), null);
    assert.equal(waits.spelling(), ',');
  });

  test('at a question what can be part of an answer; at a pause one key, then answers', () => {
    const waits = newWaits();
    const steps = [
      // [a pause begins (true), a question (false), or text typed; what is taken]
      [false], ['x', null], ['1', '1'], ['\x1b[A', null], ['\r', '\r'],
      [true], ['\x1b[A', '\x1b[A'], ['y', null], ['1\r', '1\r'],
      [true], ['x2', 'x2'], ['\r', '\r'],
      // A pause's key with a long line typed ahead: the line keeps what it can.
      [true], [`x${'7'.repeat(longestLine + 10)}`, `x${'7'.repeat(longestLine)}`],
    ];
    for (const [typed, taken] of steps) {
      if (typeof typed === 'boolean') waits.begin(typed);
      else assert.equal(waits.take(typed), taken, JSON.stringify(typed));
    }
    waits.end();
    const typed = [[false, '1\r'], [true, '\x1b[A1\r'], [true, 'x2\r'], [true, `x${'7'.repeat(longestLine)}`]];
    assert.ok(waits.spelling() === typed.map(([pause, text]) => spellWait(pause, text)).join(''), 'the waits keep what was taken');
  });

  test('a game typed past what a link may hold makes no link, and is kept no further', () => {
    // Ctrl-R, which changes nothing on the line, is spelt in three characters.
    const waits = newWaits();
    waits.begin(false);
    waits.take('\x12'.repeat((longestText - 1) / 3));
    waits.end();
    assert.equal(waits.spelling().length, longestText);
    assert.notEqual(linkOf(waits.spelling()), null, 'a game as long as a link may hold has a link');
    waits.begin(false);
    waits.take('2\r');
    waits.end();
    assert.equal(linkOf(waits.spelling()), null);
    const kept = waits.spelling().length;
    waits.begin(false);
    waits.take('3\r');
    waits.end();
    assert.equal(waits.spelling().length, kept);
  });
});
