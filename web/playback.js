// A shared game played back on the terminal from the judge's record of it
// (judge.js): each step's text, then a pause at the watcher's pace. A long
// game goes faster, so that any link plays to its end within `longestPlayback`;
// Skip shows its end at once, and as much before it as the terminal keeps.
import { hear, speak } from './reading-out.js';
import { freshTerminal, terminal } from './terminal.js';

export const longestPlayback = 3 * 60 * 1000;  // milliseconds

let skipping = false;
let skipNow = () => {};

// The pace: the record's own, or quicker by one factor for a game that would
// take longer than `longestPlayback`.
export function paceOf(steps) {
  const atItsPace = steps.reduce((sum, { pause }) => sum + pause, 0);
  return atItsPace > longestPlayback ? longestPlayback / atItsPace : 1;
}

const sleep = (milliseconds) => new Promise((resolve) => {
  skipNow = resolve;
  setTimeout(resolve, milliseconds);
});

// The steps from `from` on, as the terminal would keep them: all of them when
// they fit its scrollback and screen, else the latest lines only.
function endOf(steps, from) {
  const keeps = terminal.options.scrollback + terminal.rows;
  let lines = 0;
  let at = steps.length;
  while (at > from && lines <= keeps) {
    at -= 1;
    lines += steps[at].shown.split('\n').length - 1;
  }
  if (at === from && lines <= keeps) return { whole: true, text: steps.slice(from).map(({ shown }) => shown).join('') };
  const text = steps.slice(at).map(({ shown }) => shown).join('').split('\n');
  return { whole: false, text: text.slice(-keeps - 1).join('\n') };
}

const written = (text) => new Promise((resolve) => { terminal.write(text, resolve); });

// Plays `steps` back; resolves at the end.
export async function playBack(steps) {
  skipping = false;
  const pace = paceOf(steps);
  let due = performance.now();
  for (let at = 0; at < steps.length; at += 1) {
    if (skipping) {
      const end = endOf(steps, at);
      if (!end.whole) freshTerminal();
      await written(end.text);
      hear(steps.slice(Math.max(at, steps.length - 60)).map(({ said }) => said).join(''));
      speak();
      return;
    }
    const { shown, said, pause } = steps[at];
    terminal.write(shown);
    hear(said);
    if (pause >= 600) speak();
    // Pauses too short to wait for are added up, and waited for together.
    due += pause * pace;
    const ahead = due - performance.now();
    if (ahead > 16) await sleep(ahead);
    else if (at % 256 === 255) await written('');
  }
  await written('');
  speak();
}

export function skip() {
  skipping = true;
  skipNow();
}
