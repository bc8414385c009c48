// What the keyboard, pastes, inserted text and the keys under the terminal
// may do. What may be typed at each wait is the one rule of key-policy.js,
// which handOver keeps; here is only what the browser itself is to do with a
// key, and what is said when something cannot be typed.
//
// Kinder than a terminal: at a question, a key that can never be part of an
// answer is refused with a brief cue instead of ending the game's input; Tab
// moves focus, never reaching the game; Ctrl-C copies when text is selected,
// and the usual keys paste; an ended game echoes nothing, and Enter starts a
// new one.
import { handOver, waitingFor } from './host.js';
import { typeable } from './key-policy.js';
import { box, terminal } from './terminal.js';

const cue = document.getElementById('cue');
let cueTimer = 0;
export function say(words) {
  cue.textContent = words;
  clearTimeout(cueTimer);
  cueTimer = setTimeout(() => { cue.textContent = ''; }, 2500);
}
const onlyNumbers = 'Only numbers here: type a number, then Enter.';

// Whatever is typed, by key or otherwise, reaches the game through handOver;
// at a question, what it turns down gets the cue.
terminal.onData((data) => {
  if (!handOver(data) && waitingFor() === 'line') say(onlyNumbers);
});

const modifiers = new Set(['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'AltGraph']);
// Ctrl+V, Ctrl+Shift+V, Shift+Insert and Cmd+V: the browser pastes, and the
// paste comes in below, never the line discipline's Ctrl-V.
const isPaste = (event) => ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'v')
  || (event.shiftKey && event.key === 'Insert');

// `newGame` starts a game of the player's own once one has ended.
export function installKeyboard(newGame, gameHasEnded) {
  terminal.attachCustomKeyEventHandler((event) => {
    if (event.key === 'Tab') return false;  // the browser moves focus
    const withCommand = event.ctrlKey || event.metaKey;
    if (withCommand && event.key.toLowerCase() === 'c' && terminal.hasSelection()) {
      return false;  // the browser copies the selection
    }
    if (isPaste(event)) return false;
    if (event.ctrlKey && /^[sq]$/i.test(event.key)) {  // no flow control, and no dialog to save the page
      event.preventDefault();
      return false;
    }
    if (event.type !== 'keydown' || modifiers.has(event.key)) return true;
    if (waitingFor() === 'nothing') {
      event.preventDefault();
      if (event.key === 'Enter' && gameHasEnded()) newGame();
      return false;
    }
    return true;
  });

  // The keys under the terminal type into it as the keyboard does; once the
  // game has ended, Enter starts a new one and the others do nothing. A key
  // the page names types its character (HTML holds no control character:
  // Backspace is DEL, as a terminal's is; Enter is CR).
  const named = { Backspace: '\x7f', Enter: '\r' };
  for (const button of document.querySelectorAll('#keys button')) {
    const key = named[button.dataset.key] ?? button.dataset.key;
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      if (waitingFor() !== 'nothing') {
        terminal.input(key, true);
      } else if (key === '\r' && gameHasEnded()) {
        newGame();
      }
    });
  }
}

// Text given at once rather than key by key (a paste; a phone keyboard's or
// an input method's commit; text inserted by assistive software) goes to the
// game in one piece, with its line ends as Enter, by the same rule as keys.
// (Left to the terminal's text field, inserted text would be taken a
// character at a time and lose its line ends.)
function typeText(text) {
  if (waitingFor() === 'nothing') return;
  const { text: typing, dropped } = typeable(waitingFor() === 'key', text);
  if (dropped) say(onlyNumbers);
  if (typing) terminal.input(typing, true);
}
let keyHeld = false;  // text typed with a key is the key's, which the terminal takes
terminal.textarea.addEventListener('keydown', () => { keyHeld = true; }, { capture: true });
terminal.textarea.addEventListener('keyup', () => { keyHeld = false; }, { capture: true });
terminal.textarea.addEventListener('beforeinput', (event) => {
  if (keyHeld || event.isComposing) return;
  if (event.inputType !== 'insertText' && event.inputType !== 'insertLineBreak' && event.inputType !== 'insertFromPaste') return;
  event.preventDefault();
  event.stopImmediatePropagation();
  typeText(event.inputType === 'insertLineBreak' ? '\n' : event.data ?? event.dataTransfer?.getData('text/plain') ?? '');
}, { capture: true });
box.addEventListener('paste', (event) => {
  event.stopImmediatePropagation();  // the terminal's own paste would pass the rule by
  const text = event.clipboardData?.getData('text/plain') ?? '';
  if (!text) return;  // nothing to paste: the browser's own paste does nothing either
  event.preventDefault();
  typeText(text);
}, { capture: true });
