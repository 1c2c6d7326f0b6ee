// The page with a library's archive: a zip of 19 weather files and 70,000 small text files (as a
// station library holds notes beside its files) against a zip of the 19 weather files alone. Prints
// the time from choosing each to its list drawn and the page ready for Convert, and the browser's
// memory over all its processes (proportional set sizes from /proc) at its peak while reading and
// once the list stands (after a garbage collection), and the ratio of the two archives' figures.
// Asserts nothing. node bench/web-entries.mjs [--entries N]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { zipSync } from '../web/node_modules/fflate/esm/index.mjs';

import { launch, openPage, pagePath } from '../web/test/browser.mjs';
import { browserMemory as allMemory } from './browser-memory.mjs';

const root = new URL('..', import.meta.url).pathname;
const sample = readFileSync(join(root, 'examples', 'sample1.wth'));
const at = process.argv.indexOf('--entries');
const others = at > 0 ? Number(process.argv[at + 1]) : 70000;
const scratch = mkdtempSync(join(tmpdir(), 'kelbar-bench-entries-'));

// The proportional set sizes of every process below this one, in bytes.
const browserMemory = () => allMemory().total;

function archive(name, textFiles) {
  const entries = {};
  for (let k = 0; k < 19; ++k) {
    const bytes = Buffer.from(sample);
    bytes.writeUInt16LE(k, 23 * 6208 + 4 + 6000);
    entries[`stations/s${String(k).padStart(2, '0')}.wth`] = [bytes, { level: 6 }];
  }
  for (let k = 0; k < textFiles; ++k) entries[`notes/${String(Math.floor(k / 1000)).padStart(2, '0')}/note${k}.txt`] = [Buffer.from(`Station note ${k}\r\nChecked by hand.\r\n`), { level: 6 }];
  const path = join(scratch, name);
  writeFileSync(path, zipSync(entries));
  return path;
}

async function listing(browser, path) {
  const { page, context } = await openPage(browser, pathToFileURL(pagePath).href);
  await page.waitForTimeout(500);
  let peak = browserMemory();
  const sampler = setInterval(() => {
    peak = Math.max(peak, browserMemory());
  }, 100);
  const started = performance.now();
  await page.setInputFiles('#files', path);
  await page.waitForFunction(() => document.body.dataset.busy === 'false' && document.querySelector('#files-table tbody').dataset.drawing !== 'true' &&
    /added/.test(document.getElementById('status').textContent), null, { timeout: 600000 });
  const ms = performance.now() - started;
  clearInterval(sampler);
  peak = Math.max(peak, browserMemory());
  for (const target of [page, ...page.workers()]) await target.evaluate(() => gc());  // eslint-disable-line no-undef
  await page.waitForTimeout(1000);
  const after = browserMemory();
  const rows = await page.locator('#files-table tbody tr').count();
  await context.close();
  return { ms, peak, after, rows };
}

const browser = await launch(['--js-flags=--expose-gc']);
const few = await listing(browser, archive('few.zip', 0));
const many = await listing(browser, archive('many.zip', others));
await browser.close();
rmSync(scratch, { recursive: true, force: true });

const mib = (bytes) => `${(bytes / 2 ** 20).toFixed(0)} MiB`;
for (const [label, r] of [['19 weather files', few], [`19 weather files and ${others.toLocaleString('en-US')} text files`, many]])
  console.log(`${label}: listed in ${r.ms.toFixed(0)} ms, ${r.rows} rows; browser memory at the peak ${mib(r.peak)}, once listed ${mib(r.after)}`);
console.log(`ratio: time ${(many.ms / few.ms).toFixed(1)}x, peak memory ${(many.peak / few.peak).toFixed(2)}x, memory once listed ${(many.after / few.after).toFixed(2)}x`);
