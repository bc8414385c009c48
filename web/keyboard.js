// Part of the page's script (web/CMakeLists.txt bundles the parts in order):
// what the keyboard, pastes and inserted text may do; the rule itself is in
// key-policy.js.

// What the game waits for: a line at a question, a key at a pause, or nothing
// (before the first game, and once a game has ended).
let expecting = 'nothing';
// While a link plays back, only the link types.
let playingBack = false;

const ended = document.getElementById('ended');
const cue = document.getElementById('cue');
let cueTimer = 0;
function say(words) {
  cue.textContent = words;
  clearTimeout(cueTimer);
  cueTimer = setTimeout(() => { cue.textContent = ''; }, 2500);
}
const onlyNumbers = 'Only numbers here: type a number, then Enter.';
function refuse(event) {
  event.preventDefault();
  say(onlyNumbers);
}

const canBePartOfAnAnswer = (key) => /^[0-9+\- ]$/.test(key);
const editing = new Set(['Enter', 'Backspace']);
const modifiers = new Set(['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'AltGraph']);

terminal.attachCustomKeyEventHandler((event) => {
  if (event.key === 'Tab') return false;  // the browser moves focus
  const withCommand = event.ctrlKey || event.metaKey;
  if (withCommand && event.key.toLowerCase() === 'c' && terminal.hasSelection()) {
    return false;  // the browser copies the selection
  }
  if (event.ctrlKey && /^[sq]$/i.test(event.key)) {  // no flow control, and no dialog to save the page
    event.preventDefault();
    return false;
  }
  if (event.type !== 'keydown' || modifiers.has(event.key)) return true;
  if (playingBack || expecting === 'nothing') {
    event.preventDefault();
    if (event.key === 'Enter' && !playingBack && !ended.hidden) newGame();
    return false;
  }
  if (expecting === 'key') return true;
  // Ctrl-C, Ctrl-U and the like; not Ctrl with an arrow or a function key.
  if (withCommand && !event.altKey && event.key.length === 1) return true;
  if (editing.has(event.key) || (canBePartOfAnAnswer(event.key) && !event.altKey)) return true;
  refuse(event);
  return false;
});

// Text given at once rather than key by key (a paste; a phone keyboard's or
// an input method's commit; text inserted by assistive software) goes to the
// terminal in one piece, with its line ends as Enter, by the same rules as
// keys: at a pause its first character is the key, and the rest, as all of
// a question's text, is kept to what can be part of an answer; nothing while
// a link plays back or once the game has ended. (Left to the terminal's text
// field, inserted text would be taken a character at a time and lose its
// line ends.)
function typeText(text, event) {
  if (playingBack || expecting === 'nothing') return;
  const typing = text.replace(/\r\n?|\n/g, '\r');
  const key = expecting === 'key' ? [...typing][0] ?? '' : '';
  const rest = typing.slice(key.length);
  const answer = rest.replace(/[^0-9+\- \r]/g, '');
  if (answer !== rest) refuse(event);
  if (key + answer) terminal.input(key + answer, true);
}
let keyHeld = false;  // text typed with a key is the key's, which the terminal takes
terminal.textarea.addEventListener('keydown', () => { keyHeld = true; }, { capture: true });
terminal.textarea.addEventListener('keyup', () => { keyHeld = false; }, { capture: true });
terminal.textarea.addEventListener('beforeinput', (event) => {
  if (keyHeld || event.isComposing) return;
  if (event.inputType !== 'insertText' && event.inputType !== 'insertLineBreak') return;
  event.preventDefault();
  event.stopImmediatePropagation();
  typeText(event.inputType === 'insertLineBreak' ? '\n' : event.data ?? '', event);
}, { capture: true });
box.addEventListener('paste', (event) => {
  event.preventDefault();
  event.stopImmediatePropagation();
  typeText(event.clipboardData?.getData('text/plain') ?? '', event);
}, { capture: true });
