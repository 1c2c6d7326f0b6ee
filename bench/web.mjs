#!/usr/bin/env node
// Benchmark of kelbar.html in Debian's Chromium, headless: the page's size, plain and gzipped; the
// time from loading it to ready; the time from Convert to the download being ready for 100 and for
// 1000 files (copies of the bundled sample, each with one byte of its own); and the command-line
// kelbar converting the same 100 files in a shell loop. A benchmark, not a test: it prints figures
// and asserts nothing.
// Usage: node bench/web.mjs [--short]   (after the web preset's build and `npm ci` in web/;
// KELBAR_BINARY names the command-line kelbar, build/kelbar by default)
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { pathToFileURL } from 'node:url';

import { launch, openPage, pagePath } from '../web/test/browser.mjs';

const short = process.argv.includes('--short');
const rounds = short ? 1 : 5;
const root = new URL('..', import.meta.url).pathname;
const kelbar = process.env.KELBAR_BINARY ?? join(root, 'build', 'kelbar');
const sample = readFileSync(join(root, 'examples', 'sample1.wth'));
const html = readFileSync(pagePath);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const scratch = mkdtempSync(join(tmpdir(), 'kelbar-bench-'));

// n files in a folder of their own, each with its index in a byte of record 24's body.
function files(n) {
  const dir = join(scratch, `in-${n}`);
  mkdirSync(dir);
  return Array.from({ length: n }, (_, k) => {
    const bytes = Buffer.from(sample);
    bytes.writeUInt16LE(k, 23 * 6208 + 4 + 6000);
    const path = join(dir, `s${String(k).padStart(4, '0')}.wth`);
    writeFileSync(path, bytes);
    return path;
  });
}

async function pageBatch(browser, paths) {
  const { page, context } = await openPage(browser, pathToFileURL(pagePath).href);
  await page.selectOption('#layout', '3');
  await page.setInputFiles('#files', paths);
  await page.waitForFunction((n) => document.querySelectorAll('#files-table tbody tr').length === n && !document.getElementById('convert').disabled, paths.length, { timeout: 120000 });
  const started = performance.now();
  await page.click('#convert');
  await page.waitForSelector('#download:not([hidden])', { timeout: 120000 });
  const ms = performance.now() - started;
  await context.close();
  return ms;
}

function commandLine(paths) {
  const out = join(scratch, 'out');
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out);
  const started = performance.now();
  execFileSync('sh', ['-c', 'for f in "$@"; do "$0" 1 "$f" 3 "'+out+'/$(basename "$f")" >/dev/null || exit 1; done', kelbar, ...paths]);
  return performance.now() - started;
}

const hundred = files(100), thousand = files(1000);
const browser = await launch();
const ready = [], page100 = [], page1000 = [], cli100 = [];
for (let round = 0; round < rounds; ++round) {
  const { context, readyMs } = await openPage(browser, pathToFileURL(pagePath).href);
  ready.push(readyMs);
  await context.close();
  page100.push(await pageBatch(browser, hundred));
  cli100.push(commandLine(hundred));
  if (round < (short ? 1 : 3)) page1000.push(await pageBatch(browser, thousand));
}
await browser.close();
rmSync(scratch, { recursive: true, force: true });

const ms = (value) => `${value.toFixed(0).padStart(6)} ms`;
console.log(`kelbar.html: ${html.length} bytes, ${gzipSync(html, { level: 9 }).length} bytes gzipped`);
console.log(`medians, from file://, Chromium headless (${rounds} rounds; 1000 files ${page1000.length}):`);
console.log(`  load to ready:                                   ${ms(median(ready))}`);
console.log(`  page, Convert to download ready, 100 files:      ${ms(median(page100))}`);
console.log(`  page, Convert to download ready, 1000 files:     ${ms(median(page1000))}`);
console.log(`  command line, the same 100 files in a shell loop: ${ms(median(cli100))}`);
console.log(`  ratio page / command line, 100 files:            ${(median(page100) / median(cli100)).toFixed(2)}`);
