// Prints what Lighthouse found on each page it ran on: each category's score
// and the largest contentful paint (the performance score's largest part).
//
//   node scores.mjs <folder of lhr-*.json>
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder] = process.argv.slice(2);
for (const name of readdirSync(folder).filter((file) => /^lhr-.*\.json$/.test(file))) {
  const report = JSON.parse(readFileSync(join(folder, name), 'utf8'));
  const scores = Object.values(report.categories).map(({ title, score }) => `${title} ${Math.round(score * 100)}`);
  const paint = report.audits['largest-contentful-paint'].displayValue;
  console.log(`${report.configSettings.formFactor}: ${scores.join(', ')}; largest contentful paint ${paint}`);
}
