// A game as a link: its format, pure functions of text, imported by the page,
// the judge of a link and the tests (tests/link_format_test.mjs).
//
// Nothing in the game is random: what was typed, and at which wait, is the
// whole game. A link holds that, and playing it back types the same text at
// the same waits into the same game, host and line discipline, so that every
// echo and every word falls where it fell.
//
// The link's fragment is `v2~<typed>~<check>`. <typed> is each wait's text
// followed by ',': a digit, '+' and '-' stand for themselves, '_' for a space,
// '.' for Enter, and '!' and two hex digits for any other byte of its UTF-8.
// A pause passed with one ordinary key and nothing more is empty: any such
// key passes it alike. Text that repeats text before it is written '*', how
// far back, how long: each a number in base 26, lower-case letters for the
// leading digits and an upper-case one for the last. <check> is the FNV-1a
// hash of what comes before it, in base 36.
import { isOneOrdinaryKey } from './key-policy.js';

export const rulesTag = 'v2';
export const longestLink = 8000;  // characters of the whole address
export const longestText = 1 << 20;  // characters a link may unpack to: never without end

const spelt = { ' ': '_', '\r': '.' };
const unspelt = { _: 0x20, '.': 0x0d };
const ownSpelling = /^[0-9+-]$/;

export function spell(text) {
  let spelling = '';
  for (const byte of new TextEncoder().encode(text)) {
    const character = String.fromCharCode(byte);
    spelling += ownSpelling.test(character) ? character
      : spelt[character] ?? `!${byte.toString(16).padStart(2, '0')}`;
  }
  return spelling;
}

// The texts of the waits, or null when the spelling is not one this page
// makes. (Texts of digits, signs, spaces and line ends, most of them, need no
// decoding.)
const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
export function unspell(spelling) {
  if (!/^(?:[0-9+\-_.,]|![0-9a-f]{2})*$/.test(spelling) || !/(?:^|,)$/.test(spelling)) return null;
  const texts = spelling.replace(/[_.]/g, (character) => String.fromCharCode(unspelt[character]))
    .split(',').slice(0, -1);
  for (const [at, text] of texts.entries()) {
    if (!text.includes('!')) continue;
    const bytes = text.match(/![0-9a-f]{2}|[^!]/g)
      .map((token) => (token[0] === '!' ? parseInt(token.slice(1), 16) : token.charCodeAt(0)));
    try {
      texts[at] = strictUtf8.decode(Uint8Array.from(bytes));
    } catch {
      return null;
    }
  }
  return texts;
}
// A byte with a spelling of its own is never written as '!' and hex digits.
const needlessEscape = /!(?:3[0-9]|2[bd]|20|0d)/;

export function base26(number) {
  let digits = String.fromCharCode(65 + (number % 26));
  for (let rest = Math.floor(number / 26); rest > 0; rest = Math.floor(rest / 26)) {
    digits = String.fromCharCode(97 + (rest % 26)) + digits;
  }
  return digits;
}

// Each run that repeats earlier text (the same answers, turn after turn)
// becomes a reference back to it, the longest found; a run may overlap what
// it repeats.
export function pack(text) {
  let packed = '';
  const starts = new Map();  // the latest places where each four characters start
  const remember = (at) => {
    const key = text.substr(at, 4);
    const places = starts.get(key) ?? [];
    places.push(at);
    if (places.length > 16) places.shift();
    starts.set(key, places);
  };
  for (let at = 0; at < text.length;) {
    let longest = 0;
    let from = 0;
    for (const place of starts.get(text.substr(at, 4)) ?? []) {
      let length = 0;
      while (at + length < text.length && text[place + length] === text[at + length]) length += 1;
      if (length >= longest) [longest, from] = [length, place];
    }
    const reference = `*${base26(at - from)}${base26(longest)}`;
    const step = longest > reference.length ? longest : 1;
    packed += step > 1 ? reference : text[at];
    for (const end = at + step; at < end; at += 1) remember(at);
  }
  return packed;
}

export function unpack(packed) {
  let text = '';
  for (let at = 0; at < packed.length;) {
    if (packed[at] !== '*') {
      const end = packed.indexOf('*', at) < 0 ? packed.length : packed.indexOf('*', at);
      text += packed.slice(at, end);
      at = end;
      continue;
    }
    const numbers = /^\*([a-z]*[A-Z])([a-z]*[A-Z])/.exec(packed.slice(at, at + 16));
    if (!numbers) return null;
    const [distance, length] = numbers.slice(1).map((digits) => [...digits.toLowerCase()]
      .reduce((value, digit) => value * 26 + digit.charCodeAt(0) - 97, 0));
    if (distance < 1 || distance > text.length || length < 1 || text.length + length > longestText) return null;
    // A repeat longer than how far back it reaches repeats what it reaches.
    text += text.slice(text.length - distance).repeat(Math.ceil(length / distance)).slice(0, length);
    at += numbers[0].length;
  }
  return text;
}

export function checksum(text) {
  let hash = 0x811c9dc5;
  for (let at = 0; at < text.length; at += 1) hash = Math.imul(hash ^ text.charCodeAt(at), 0x01000193);
  return (hash >>> 0).toString(36);
}

export function spellWait(pause, typed) {
  return `${pause && isOneOrdinaryKey(typed) ? '' : spell(typed)},`;
}

// The fragment of the link to the game spelt `spelling`; null for a game too
// long for one.
export function linkOf(spelling) {
  if (spelling.length > longestText) return null;
  const body = `${rulesTag}~${pack(spelling)}`;
  return `${body}~${checksum(body)}`;
}

// The texts of a link's waits, or why it cannot be played: a link is played
// only when it is, character for character, the link this page makes of it.
export function gameOfLink(fragment) {
  const parts = /^([a-z0-9]+)~([0-9A-Za-z+\-_.,!*]*)~([0-9a-z]+)$/.exec(fragment);
  if (parts && parts[1] !== rulesTag) return 'it was made for another version of the game';
  const spelling = parts && checksum(`${parts[1]}~${parts[2]}`) === parts[3] ? unpack(parts[2]) : null;
  const texts = spelling === null || needlessEscape.test(spelling) ? null : unspell(spelling);
  const own = texts && linkOf(spelling) === fragment;
  return own ? texts : 'it was changed or cut short';
}
