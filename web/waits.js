// A game's waits for the player, as a link keeps them: what was typed at each
// question and pause, held to what a player could type there. The page's
// games and the judge of a link each keep one per game.
import { emptyLine, firstKeyLength, fitsWait, keptOnLine } from './key-policy.js';
import { longestText, spellWait } from './link-format.js';

export function newWaits() {
  let spelled = '';
  let thisWait = null;  // { pause, typed }
  let count = 0;
  let line = emptyLine;
  const end = () => {
    // A game typed past what a link may hold is kept no further.
    if (thisWait && spelled.length <= longestText) spelled += spellWait(thisWait.pause, thisWait.typed);
    thisWait = null;
  };
  return {
    // A question (pause false) or a pause begins.
    begin(pause) {
      end();
      thisWait = { pause, typed: '' };
      count += 1;
    },
    end,
    // What of `data` the line discipline is to be given now, or null when
    // none of it may be typed at this wait.
    take(data) {
      if (!thisWait) return null;
      const keyDue = thisWait.pause && thisWait.typed === '';
      if (!fitsWait(keyDue, data)) return null;
      const key = keyDue ? data.slice(0, firstKeyLength(data)) : '';
      const kept = keptOnLine(line, data.slice(key.length));
      line = kept.line;
      thisWait.typed += key + kept.kept;
      return key + kept.kept;
    },
    count: () => count,
    spelling: () => spelled,
  };
}
