#!/usr/bin/env node
// Benchmark of kelbar.html in Debian's Chromium, headless: the page's size, plain and gzipped; the
// time from loading it to ready; the time from Convert to the download being ready for 100 and for
// 1000 files (copies of the bundled sample, each with one byte of its own); the command-line
// kelbar converting the same files in a shell loop; and a zip archive of 2000 such files (about
// 300 MB), timed from choosing it to the download being ready, with the browser's memory over all
// its processes (and the part of it in the browser's own process and in its renderers) before, at
// its peak while the archive is read and while it is converted, once the download is saved and
// once the list is cleared; and a batch of 5,000 files (about 750 MB of outputs), written into a
// file as where the browser lets the page write one (the picker a stand-in that reads every piece
// written, as the browser does to write it, and keeps none), and saved in parts where it does not,
// with the browser's memory before, at its peak while converting and while saving, once saved and
// once the list is cleared. A benchmark, not a test: it prints figures and asserts nothing.
// Usage: node bench/web.mjs [--short] [--archive] [--written]   (after the web preset's build and
// `npm ci` in web/; KELBAR_BINARY names the command-line kelbar, build/kelbar by default;
// --archive: the archive's figures alone; --written: the 5,000 files' alone)
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { pathToFileURL } from 'node:url';
import { zipSync } from '../web/node_modules/fflate/esm/index.mjs';

import { launch, openPage, pagePath } from '../web/test/browser.mjs';
import { browserMemory } from './browser-memory.mjs';

const short = process.argv.includes('--short'), archiveOnly = process.argv.includes('--archive'), writtenOnly = process.argv.includes('--written');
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
  const started = performance.now(), pageStarted = await page.evaluate(() => performance.now());
  await page.click('#convert');
  await page.waitForSelector('#download:not([hidden])', { timeout: 120000 });
  const ms = performance.now() - started;
  // The page's longest task meanwhile: the work is in the workers, so the page stays free to draw.
  const longest = await page.evaluate((from) => Math.max(0, ...window.longTasks.filter((t) => t.start + t.duration > from).map((t) => t.duration)), pageStarted);
  await context.close();
  return { ms, longest };
}

// A zip archive of n distinct files in folders of 100, deflated as Windows' compressed folders
// deflate them.
function archive(n) {
  const entries = {};
  for (let k = 0; k < n; ++k) {
    const bytes = Buffer.from(sample);
    bytes.writeUInt16LE(k, 23 * 6208 + 4 + 6000);
    entries[`station${String(Math.floor(k / 100)).padStart(2, '0')}/s${String(k).padStart(4, '0')}.wth`] = [bytes, { level: 1 }];
  }
  const path = join(scratch, `archive-${n}.zip`);
  writeFileSync(path, zipSync(entries));
  return path;
}

// Every page and worker of the context collects its garbage, as it would in its own time, so that
// what is still held is what the page still refers to.
async function collectGarbage(page) {
  for (const target of [page, ...page.workers()]) await target.evaluate(() => gc());  // eslint-disable-line no-undef
  await page.waitForTimeout(1000);
}

// From choosing the archive to its rows, and from Convert to the download, with the browser's
// memory before, at its peak in each (sampled every 100 ms), after the download is saved, and
// after Clear all.
async function archiveBatch(browser, path, n) {
  const { page, context } = await openPage(browser, pathToFileURL(pagePath).href);
  await page.selectOption('#layout', '3');
  await page.waitForTimeout(500);
  const before = browserMemory();
  // The peak while the archive is read, and while it is converted.
  const peaks = { reading: before, converting: before };
  let phase = 'reading';
  const sample = () => {
    const now = browserMemory();
    if (now.total > peaks[phase].total) peaks[phase] = now;
  };
  const sampler = setInterval(sample, 100);
  const started = performance.now();
  await page.setInputFiles('#files', path);
  await page.waitForFunction((count) => document.querySelectorAll('#files-table tbody tr').length === count && !document.getElementById('convert').disabled, n, { timeout: 300000 });
  const listed = performance.now();
  sample();
  phase = 'converting';
  await page.click('#convert');
  await page.waitForSelector('#download:not([hidden])', { timeout: 300000 });
  const ended = performance.now();
  clearInterval(sampler);
  sample();
  const download = await page.evaluate(() => document.getElementById('download').textContent);
  const [saving] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  await saving.path();
  // The page lets go of the download's Blobs a moment after it was followed, and its link then
  // points nowhere of its own.
  await page.waitForFunction(() => document.getElementById('download').getAttribute('href') === '#', null, { timeout: 60000 });
  await collectGarbage(page);
  const saved = browserMemory();
  await page.click('#clear');
  await collectGarbage(page);
  const cleared = browserMemory();
  await context.close();
  const peak = peaks.reading.total > peaks.converting.total ? peaks.reading : peaks.converting;
  return { list: listed - started, convert: ended - listed, before, peaks, peak, saved, cleared, download };
}

// The picker's stand-in: the file written reads every piece it is given (a Blob a piece at a time,
// as the browser reads one to write it) and keeps nothing of it but the count of its bytes.
const standInPicker = () => {
  window.written = 0;
  window.showSaveFilePicker = async ({ suggestedName }) => ({
    name: suggestedName,
    getFile: async () => ({ size: window.written }),
    createWritable: async () => ({
      write: async (data) => {
        if (!(data instanceof Blob)) {
          window.written += data.byteLength;
          return;
        }
        const reader = data.stream().getReader();
        for (let piece = await reader.read(); !piece.done; piece = await reader.read()) window.written += piece.value.length;
      },
      close: async () => {},
    }),
  });
};

// Convert to the download, and the download saved: written into a file (how 'file') or downloaded
// part by part (how 'parts'); the browser's memory before, at its peak while converting and while
// saving (sampled every 100 ms), once saved and once the list is cleared.
async function savedBatch(browser, paths, how) {
  const { page, context } = await openPage(browser, pathToFileURL(pagePath).href, {}, how === 'file' ? standInPicker : null);
  await page.selectOption('#layout', '3');
  await page.setInputFiles('#files', paths);
  await page.waitForFunction((n) => document.querySelectorAll('#files-table tbody tr').length === n && !document.getElementById('convert').disabled, paths.length, { timeout: 600000 });
  await collectGarbage(page);
  const before = browserMemory(), peaks = { converting: before, saving: before };
  let phase = 'converting';
  const sample = () => {
    const now = browserMemory();
    if (now.total > peaks[phase].total) peaks[phase] = now;
  };
  const sampler = setInterval(sample, 100);
  const started = performance.now();
  await page.click('#convert');
  await page.waitForSelector('#download:not([hidden])', { timeout: 600000 });
  const converted = performance.now();
  sample();
  phase = 'saving';
  const offered = await page.evaluate(() => document.getElementById('download').textContent);
  let parts = 0, failedParts = 0;
  if (how === 'file') {
    await page.click('#download');
    // Saved, or said why not.
    await page.waitForFunction(() => /^Saved |could not be written/.test(document.querySelector('[role="status"]').textContent), null, { timeout: 600000 });
  } else {
    for (let k = 1; !parts; ++k) {
      const [saving] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
      // A part the browser cancels is counted, not waited for.
      if (await saving.failure()) ++failedParts;
      else await saving.delete();
      // The next part is offered once the status line says this one was.
      const said = await (await page.waitForFunction((k) => {
        const text = document.querySelector('[role="status"]').textContent;
        return (text.startsWith(`Part ${k} of`) || text.startsWith('All ')) && text;
      }, k, { timeout: 60000 })).jsonValue();
      if (said.startsWith('All ')) parts = k;
    }
  }
  const ended = performance.now();
  clearInterval(sampler);
  sample();
  const said = await page.evaluate(() => document.querySelector('[role="status"]').textContent);
  const written = await page.evaluate(() => window.written ?? 0);
  if (!said.includes('could not be written')) await page.waitForFunction(() => document.getElementById('download').getAttribute('href') === '#', null, { timeout: 60000 });
  await collectGarbage(page);
  const saved = browserMemory();
  page.on('dialog', (dialog) => dialog.accept());  // when it was not saved, Clear all asks first
  await page.click('#clear');
  await collectGarbage(page);
  const cleared = browserMemory();
  await context.close();
  return { convert: converted - started, save: ended - converted, before, peaks, saved, cleared, offered, said, written, parts, failedParts };
}

function commandLine(paths) {
  const out = join(scratch, 'out');
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out);
  const started = performance.now();
  execFileSync('sh', ['-c', 'for f in "$@"; do "$0" 1 "$f" 3 "'+out+'/$(basename "$f")" >/dev/null || exit 1; done', kelbar, ...paths]);
  return performance.now() - started;
}

const only = archiveOnly || writtenOnly;
const hundred = only ? [] : files(100), thousand = only ? [] : files(1000);
const browser = await launch(['--js-flags=--expose-gc']);
const ready = [], page100 = [], page1000 = [], cli100 = [], longest1000 = [];
for (let round = 0; round < (only ? 0 : rounds); ++round) {
  const { context, readyMs } = await openPage(browser, pathToFileURL(pagePath).href);
  ready.push(readyMs);
  await context.close();
  page100.push((await pageBatch(browser, hundred)).ms);
  cli100.push(commandLine(hundred));
  if (round < (short ? 1 : 3)) {
    const { ms, longest } = await pageBatch(browser, thousand);
    page1000.push(ms);
    longest1000.push(longest);
  }
}
const archivePath = writtenOnly ? null : archive(2000), archiveSize = writtenOnly ? 0 : readFileSync(archivePath).length;
const big = writtenOnly ? null : await archiveBatch(browser, archivePath, 2000);
const cli1000 = only ? 0 : commandLine(thousand);
const fiveThousand = archiveOnly ? [] : files(5000);
const toFile = archiveOnly ? null : await savedBatch(browser, fiveThousand, 'file');
const inParts = archiveOnly ? null : await savedBatch(browser, fiveThousand, 'parts');
await browser.close();
rmSync(scratch, { recursive: true, force: true });

const ms = (value) => `${value.toFixed(0).padStart(6)} ms`;
console.log(`kelbar.html: ${html.length} bytes, ${gzipSync(html, { level: 9 }).length} bytes gzipped`);
if (!only) {
console.log(`medians, from file://, Chromium headless (${rounds} rounds; 1000 files ${page1000.length}):`);
console.log(`  load to ready:                                   ${ms(median(ready))}`);
console.log(`  page, Convert to download ready, 100 files:      ${ms(median(page100))}`);
console.log(`  page, Convert to download ready, 1000 files:     ${ms(median(page1000))}`);
console.log(`  command line, the same 100 files in a shell loop: ${ms(median(cli100))}`);
console.log(`  ratio page / command line, 100 files:            ${(median(page100) / median(cli100)).toFixed(2)}`);
console.log(`  command line, the same 1000 files (one run):     ${ms(cli1000)}`);
console.log(`  ratio page / command line, 1000 files:           ${(median(page1000) / cli1000).toFixed(2)}`);
console.log(`  the page's longest task meanwhile, 1000 files:   ${ms(median(longest1000))}`);
}
const mib = (bytes) => `${(bytes / 2 ** 20).toFixed(0).padStart(6)} MiB`;
const stage = (label, m) => console.log(`  browser memory, all processes, ${label.padEnd(18)}${mib(m.total)} (browser ${mib(m.browser).trim()}, renderers ${mib(m.renderers).trim()})`);
if (!writtenOnly) {
console.log(`a zip archive of 2000 files, ${(archiveSize / 1e6).toFixed(0)} MB (one run):`);
console.log(`  choosing it to its 2000 rows:                    ${ms(big.list)}`);
console.log(`  Convert to download ready:                       ${ms(big.convert)}`);
console.log(`  choosing it to download ready:                   ${ms(big.list + big.convert)}`);
stage('before:', big.before);
stage('peak, reading:', big.peaks.reading);
stage('peak, converting:', big.peaks.converting);
console.log(`  growth at the peak / archive size:               ${((big.peak.total - big.before.total) / archiveSize).toFixed(2)}`);
stage('download saved:', big.saved);
stage('list cleared:', big.cleared);
console.log(`  offered: ${big.download}`);
}
for (const [label, batch] of [['written into a file picked', toFile], ['saved in parts, no file to write', inParts]]) {
  if (!batch) continue;
  console.log(`5000 files, ${label} (one run):`);
  console.log(`  Convert to download ready:                       ${ms(batch.convert)}`);
  console.log(`  saving, ${batch.parts ? `${batch.parts} parts offered, ${batch.failedParts} cancelled by the browser` : `${(batch.written / 1e6).toFixed(0)} MB written`}:`.padEnd(51) + ms(batch.save));
  stage('before:', batch.before);
  stage('peak, converting:', batch.peaks.converting);
  stage('peak, saving:', batch.peaks.saving);
  stage('saved:', batch.saved);
  stage('list cleared:', batch.cleared);
  console.log(`  offered: ${batch.offered}; then: ${batch.said}`);
}
