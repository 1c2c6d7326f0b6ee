#!/usr/bin/env node
// Benchmark of kelbar.html in Debian's Chromium, headless: the page's size, plain and gzipped; the
// time from loading it to ready; the time to inspect and to convert the bundled sample; the time to
// convert 100 files into one zip. A benchmark, not a test: it prints figures and asserts nothing.
// Usage: node bench/web.mjs [--short]   (after the web preset's build and `npm ci` in web/)
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { pathToFileURL } from 'node:url';

import { launch, openPage, pagePath } from '../web/test/browser.mjs';

const short = process.argv.includes('--short');
const rounds = short ? 2 : 7;
const sample = readFileSync(new URL('../examples/sample1.wth', import.meta.url));
const html = readFileSync(pagePath);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const file = (name) => ({ name, mimeType: 'application/octet-stream', buffer: sample });

async function timed(action) {
  const started = performance.now();
  await action();
  return performance.now() - started;
}

const browser = await launch();
const url = pathToFileURL(pagePath).href;
const ready = [], inspect = [], convert = [], hundred = [];
for (let round = 0; round < rounds; ++round) {
  const { page, context, readyMs } = await openPage(browser, url);
  ready.push(readyMs);
  inspect.push(await timed(async () => {
    await page.setInputFiles('#files', [file('sample1.wth')]);
    await page.waitForSelector('#results tbody tr');
  }));
  convert.push(await timed(async () => {
    await page.click('#convert');
    await page.waitForSelector('#outcome a.download');
  }));
  await context.close();
  const fresh = await openPage(browser, url);
  const files = Array.from({ length: 100 }, (_, n) => file(`s${String(n).padStart(3, '0')}.wth`));
  await fresh.page.setInputFiles('#files', files);
  await fresh.page.waitForFunction(() => document.querySelectorAll('#results tbody tr').length === 100);
  hundred.push(await timed(async () => {
    await fresh.page.click('#convert');
    await fresh.page.waitForSelector('#outcome a.download[download="kelbar-layout3.zip"]');
  }));
  await fresh.context.close();
}
await browser.close();

const ms = (values) => `${median(values).toFixed(1)} ms`;
console.log(`kelbar.html: ${html.length} bytes, ${gzipSync(html, { level: 9 }).length} bytes gzipped`);
console.log(`median over ${rounds} rounds, from file://, Chromium headless:`);
console.log(`  load to ready:                         ${ms(ready)}`);
console.log(`  inspect the sample (choose to shown):  ${ms(inspect)}`);
console.log(`  convert the sample to layout 3:        ${ms(convert)}`);
console.log(`  convert 100 files into one zip:        ${ms(hundred)}`);
