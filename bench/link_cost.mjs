// What a shared link costs the page that opens it, from cheap to the dearest
// the limits allow, in Chromium (its DevTools see the main thread's tasks).
//
//   node bench/link_cost.mjs <site folder> <node_modules>
//
// For each link: the time from navigation to the first words on the page
// (the note that the link is being checked, or the game's title), to the
// verdict (the playback's control, or the words that refuse it), and for
// Skip to show the game's end; and the main thread's longest task meanwhile.
// Times are printed, never judged: the run fails only when a link's verdict
// is not the one it must have (a count, the same on any machine).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

import { launchEngine } from '../tests/browser_engines.mjs';
import { serve } from '../tests/site_server.mjs';
import { mostWaits } from '../web/judge.js';
import { linkOf, spellWait } from '../web/link-format.js';

const [site, modules] = process.argv.slice(2).map((path) => resolve(path));
const hosted = { folders: new Map([['/game/', site]]) };
const origin = await serve(hosted);

const key = spellWait(true, '');
const answer = (text) => spellWait(false, `${text}\r`);
// The title's pause, weapon and opponent, two pauses, then each turn of
// healing (its answer and two pauses), the unlisted 4, no more games, and
// the closing pause.
const healing = (turns) => linkOf(key + answer(1) + answer(1) + key + key
  + (answer(3) + key + key).repeat(turns) + answer(4) + answer(2) + key);
// The road of one game's link, as doc/web.md gives it.
const road = /The road of one game is\s+`#([^`]+)`/.exec(readFileSync(new URL('../doc/web.md', import.meta.url), 'utf8'))[1];

// Each link, and whether it must play.
const links = [
  ['the road of one game', road, true],
  ['a battle of 2,000 turns of healing', healing(2000), true],
  [`the longest game the limits allow (${3 * Math.floor((mostWaits - 8) / 3) + 8} waits)`, healing(Math.floor((mostWaits - 8) / 3)), true],
  ['a battle of 209,000 turns of healing', healing(209000) ?? healing(200000), false],
  ['a question answered by 1,000,000 spaces', linkOf(`${'_'.repeat(1000000)}.,`), false],
];

const engine = await launchEngine('chromium', { modules });
let wrong = 0;
try {
  console.log('link (characters after the #): first words / verdict / Skip to the end, from navigation; longest main-thread task');
  for (const [what, fragment, plays] of links) {
    const page = await engine.newPage({ viewport: { width: 900, height: 700 } });
    await page.context().addInitScript(() => {
      window.seenLongestTask = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.seenLongestTask = Math.max(window.seenLongestTask, entry.duration);
      }).observe({ type: 'longtask', buffered: true });
      const seen = (selector) => {
        const element = document.querySelector(selector);
        return element && !element.hidden && element.textContent.trim() !== '';
      };
      const look = () => {
        window.seenFirstWords ??= (seen('#checking') || window.vortanoxTest?.().screen()) ? performance.now() : undefined;
        window.seenVerdict ??= (seen('#playback') || seen('#ended')) ? performance.now() : undefined;
        if (window.seenVerdict === undefined) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await page.goto(`${origin}/game/#${fragment}`);
    await page.waitForFunction(() => window.seenVerdict !== undefined, undefined, { timeout: 120000 });
    const played = await page.isVisible('#playback');
    let skip = '-';
    if (played) {
      const started = await page.evaluate(() => performance.now());
      await page.click('#skip');
      await page.waitForSelector('#ended', { state: 'visible', timeout: 120000 });
      skip = `${Math.round(await page.evaluate(() => performance.now()) - started)} ms`;
    }
    const { firstWords, verdict, longestTask } = await page.evaluate(() => ({
      firstWords: window.seenFirstWords, verdict: window.seenVerdict, longestTask: window.seenLongestTask,
    }));
    const why = played ? 'plays' : await page.textContent('#verdict');
    console.log(`  ${what} (${fragment.length}): ${Math.round(firstWords)} / ${Math.round(verdict)} ms / ${skip}; `
      + `${longestTask ? `${Math.round(longestTask)} ms` : 'none over 50 ms'} — ${why}`);
    if (played !== plays) {
      wrong += 1;
      console.log(`    it must ${plays ? '' : 'not '}play`);
    }
    await page.context().close();
  }
} finally {
  await engine.close();
  hosted.close();
}
process.exitCode = wrong ? 1 : 0;
