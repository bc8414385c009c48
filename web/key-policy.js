// What a player on this page can type, wait by wait: the one rule the
// keyboard, pastes, input methods, the keys under the terminal and links all
// keep to. Pure functions of text.
import { takeOneKey } from './one-key.js';

// What a player can type at a question: what can be part of an answer, Enter,
// and the editing and control keys (not Tab, Escape, Ctrl+S or Ctrl+Q).
const answerableCharacter = /[0-9+\- \x00-\x08\x0a-\x10\x12\x14-\x1a\x1c-\x1f\x7f]/;
const answerable = new RegExp(`^${answerableCharacter.source}*$`);
// What a key can never send: the C1 controls, and Ctrl+S and Ctrl+Q.
const neverKeyed = /[\x11\x13\x80-\x9f]/;

// The longest line a question keeps, as a terminal's line discipline keeps
// it: a character past it is dropped; Enter and the editing keys still work.
export const longestLine = 4095;

// How many characters of `text` make its first whole key.
export function firstKeyLength(text) {
  if (text === '') return 0;
  if (text.charCodeAt(0) < 0x80 && text[0] !== '\x1b') return 1;  // most keys: one byte
  const bytes = new TextEncoder().encode(text.slice(0, 64));
  let taken = 0;
  const next = () => (taken < bytes.length ? bytes[taken++] : undefined);
  if (next() === undefined) return 0;
  takeOneKey(bytes[0], next);
  return new TextDecoder().decode(bytes.subarray(0, taken)).length;
}

// Whether `text` is something a player on this page could type at a wait:
// at a question (or a pause whose key has been given), only what is
// answerable; at a pause, one whole key, then what could be typed ahead for
// the question that follows.
export function fitsWait(keyDue, text) {
  const keyLength = keyDue ? firstKeyLength(text) : 0;
  if (keyDue && (keyLength === 0 || neverKeyed.test(text.slice(0, keyLength)))) return false;
  return answerable.test(text.slice(keyLength));
}

// Whether `text` is one whole ordinary key (no control byte the line
// discipline acts on), which passes a pause as any other would.
export function isOneOrdinaryKey(text) {
  return text !== '' && !/[\x00-\x08\x0b\x0c\x0e-\x1a\x1c-\x1f\x7f]/.test(text)
    && firstKeyLength(text) === text.length;
}

// Text given at once rather than key by key (a paste; a phone keyboard's or
// an input method's words), as a player could type it at this wait: its line
// ends as Enter; at a pause its first character the key, if an ordinary one;
// the rest kept to what can be part of an answer and Enter. Never a control
// key: what comes from outside may show, never act. `dropped` says whether
// anything was left out.
const partOfAnAnswer = /[0-9+\- \r]/;
export function typeable(keyDue, text) {
  const typing = text.replace(/\r\n?|\n/g, '\r');
  const first = keyDue ? [...typing][0] ?? '' : '';
  const key = isOneOrdinaryKey(first) && fitsWait(true, first) ? first : '';
  const answer = typing.slice(first.length).split('').filter((character) => partOfAnAnswer.test(character)).join('');
  return { text: key + answer, dropped: key + answer !== typing };
}

// The line being typed, as the line discipline holds it: what Enter, Ctrl-D,
// the erase keys and the signals do to it. `literal` is set by Ctrl-V, whose
// next character goes in as it is.
// `longest` is the longest it has been.
export const emptyLine = Object.freeze({ length: 0, words: '', literal: false, longest: 0 });

const isWordCharacter = (character) => /[0-9A-Za-z_]/.test(character);

// What of `text` the line keeps, and the line after it: a character that
// would make the line longer than `limit` is dropped.
export function keptOnLine(line, text, limit = longestLine) {
  let { length, words, literal, longest } = line;
  let kept = '';
  const append = (character) => {
    if (length >= limit) return;
    length += 1;
    longest = Math.max(longest, length);
    words += character;
    if (words.length > 2 * longestLine) words = words.slice(-longestLine);  // all Ctrl-W may reach
    kept += character;
  };
  for (const character of text) {
    if (literal) {
      literal = false;
      append(character);
      continue;
    }
    switch (character) {
      case '\r': case '\n': case '\x04': case '\x03': case '\x1c': case '\x1a': case '\x15':
        length = 0;
        words = '';
        kept += character;
        break;
      case '\x7f':
        length = Math.max(0, length - 1);
        words = words.slice(0, -1);
        kept += character;
        break;
      case '\x17': {
        // Ctrl-W: what ends the line that is not a word, then the word.
        let end = words.length;
        while (end > 0 && !isWordCharacter(words[end - 1])) end -= 1;
        while (end > 0 && isWordCharacter(words[end - 1])) end -= 1;
        length = Math.max(0, length - (words.length - end));
        words = words.slice(0, end);
        kept += character;
        break;
      }
      case '\x16':
        literal = true;
        kept += character;
        break;
      case '\x12':
        kept += character;
        break;
      default:
        append(character);
    }
  }
  return { line: { length, words, literal, longest }, kept };
}
