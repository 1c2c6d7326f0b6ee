// kelbar.html with a thousand files (150 MB): every row is in the accessibility tree without
// scrolling, the work stays off the page's main thread, a progress bar says how far it is, and one
// zip holds every output with the command-line kelbar's bytes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { unzipSync, zipSync } from 'fflate';

import { openPage, pagePath } from './browser.mjs';
import { browser } from './session.mjs';
import { kelbar, sample, scratch } from './steps.mjs';

const root = new URL('../..', import.meta.url).pathname;
const count = 1000;

test('1000 files convert into one zip equal to the command line\'s outputs, with progress shown', { timeout: 240000 }, async () => {
  // Files in layouts 1, 2 and 4, each with its own mark in record 24.
  const inputs = join(scratch, 'in'), outputs = join(scratch, 'out');
  mkdirSync(inputs);
  mkdirSync(outputs);
  const layouts = [1, 2, 4];
  const base = Object.fromEntries(layouts.map((layout) => {
    const path = join(scratch, `base${layout}.wth`);
    if (layout !== 1) execFileSync(kelbar, ['1', join(root, 'examples', 'sample1.wth'), String(layout), path], { stdio: 'ignore' });
    return [layout, layout === 1 ? sample : readFileSync(path)];
  }));
  // Where a record's body starts (in layout 4 after the file's lead byte and the record's marker).
  const bodyAt = { 1: 4, 2: 4, 4: 3 }, recordSize = { 1: 6208, 2: 6208, 4: 6204 };
  const paths = [];
  for (let n = 0; n < count; ++n) {
    const layout = layouts[n % 3];
    const bytes = Buffer.from(base[layout]);
    bytes.writeUInt16LE(n, 23 * recordSize[layout] + bodyAt[layout] + 6000);
    const path = join(inputs, `w${String(n).padStart(4, '0')}.wth`);
    writeFileSync(path, bytes);
    paths.push({ path, layout });
  }
  // The command line over the same files.
  execFileSync('sh', ['-c', `for f in "$@"; do l=\${f##*:}; f=\${f%:*}; "$0" "$l" "$f" 3 "${outputs}/$(basename "$f")" >/dev/null || exit 1; done`,
    kelbar, ...paths.map(({ path, layout }) => `${path}:${layout}`)]);

  const { page, context } = await openPage(browser, pathToFileURL(pagePath).href);
  await page.getByLabel('Layout your QEB-2 build reads').selectOption('3');
  await page.getByLabel('Choose weather files').setInputFiles(paths.map(({ path }) => path));
  await page.waitForFunction((n) => document.querySelector('#tally').textContent === `${n} files: ${n} ready` &&
    document.body.dataset.busy === 'false' && document.querySelector('#files-table tbody').dataset.drawing === 'false', count.toLocaleString('en'), { timeout: 120000 });

  // Row 999, far below the window, is in the accessibility tree without scrolling.
  const cdp = await context.newCDPSession(page);
  const { root: documentNode } = await cdp.send('DOM.getDocument');
  const axOf = async (selector) => {
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: documentNode.nodeId, selector });
    const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    return nodes.find((n) => !n.ignored);
  };
  const far = await page.evaluate(() => {
    const tr = document.querySelector('#files-table tbody').children[998];
    return { id: tr.id, top: tr.getBoundingClientRect().top };
  });
  assert.ok(far.top > 900, `row 999 is below the window (${far.top})`);
  const header = await axOf(`#${far.id} th`), button = await axOf(`#${far.id} button.remove`);
  assert.deepEqual([header.role.value, header.name.value], ['rowheader', 'w0998.wth 149 KB']);
  assert.deepEqual([button.role.value, button.name.value], ['button', 'Remove w0998.wth']);

  // A batch can be cancelled: nothing of it is offered.
  await page.getByRole('button', { name: 'Convert', exact: true }).click();
  await page.getByRole('button', { name: 'Cancel' }).click();
  assert.equal(await page.getByRole('status').textContent(), 'Conversion cancelled: nothing was converted.');
  await page.waitForTimeout(300);
  assert.equal(await page.getByRole('link', { name: /^Download/ }).count(), 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'convert');

  // Every value the progress bar shows while it is visible: its value, its value text and the words
  // beside it.
  await page.evaluate(() => {
    window.progressSeen = [];
    const bar = document.querySelector('[role=progressbar]');
    new MutationObserver(() => {
      if (!document.getElementById('progress-line').hidden) {
        window.progressSeen.push([Number(bar.getAttribute('aria-valuenow')), bar.getAttribute('aria-valuetext'), document.getElementById('progress-text').textContent]);
      }
    }).observe(document.querySelector('.bar'), { attributes: true, subtree: true, childList: true, characterData: true });
  });
  await page.getByRole('button', { name: 'Convert', exact: true }).click();
  const link = page.getByRole('link', { name: /^Download kelbar-layout3\.zip/ });
  await link.waitFor({ timeout: 120000 });
  const seen = await page.evaluate(() => window.progressSeen);
  assert.ok(seen.some(([v]) => v > 0 && v < 100), `the progress bar showed progress: ${seen.slice(0, 5)}`);
  for (const [, valueText, beside] of seen) {
    assert.match(valueText, /^Converting [1-9]?\d{1,2}(,\d{3})? of 1,000 files$/);
    assert.equal(beside, valueText);
  }
  assert.equal(await page.getByRole('status').textContent(), `${count.toLocaleString('en')} converted`);

  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const entries = unzipSync(new Uint8Array(readFileSync(await download.path())));
  const expected = readdirSync(outputs).sort();
  assert.deepEqual(Object.keys(entries), expected);
  for (const name of expected) assert.ok(Buffer.from(entries[name]).equals(readFileSync(join(outputs, name))), name);
  await context.close();
});

// An archive spans many of the windows its readers read it in, and each entry is read again when it
// is converted: every output must still be whole and in the archive's order.
test('an archive of 800 deflated files, read by every worker, converts whole and equal to the command line', { timeout: 240000 }, async () => {
  const outputs = join(scratch, 'archive-out');
  mkdirSync(outputs);
  const entries = {};
  for (let n = 0; n < 800; ++n) {
    const bytes = Buffer.from(sample);
    bytes.writeUInt16LE(n, 23 * 6208 + 4 + 6000);
    const name = `station${String(Math.floor(n / 100))}/s${String(n).padStart(3, '0')}.wth`;
    entries[name] = [bytes, { level: 1 }];
    mkdirSync(join(outputs, dirname(name)), { recursive: true });
    writeFileSync(join(scratch, 'in.wth'), bytes);
    execFileSync(kelbar, ['1', join(scratch, 'in.wth'), '3', join(outputs, name)], { stdio: 'ignore' });
  }
  const archive = join(scratch, 'stations.zip');
  writeFileSync(archive, zipSync(entries));

  const { page, context } = await openPage(browser, pathToFileURL(pagePath).href);
  await page.getByLabel('Layout your QEB-2 build reads').selectOption('3');
  await page.getByLabel('Choose weather files').setInputFiles(archive);
  await page.waitForFunction(() => document.querySelector('#tally').textContent === '800 files: 800 ready' && document.body.dataset.busy === 'false',
    null, { timeout: 120000 });
  await page.getByRole('button', { name: 'Convert', exact: true }).click();
  const link = page.getByRole('link', { name: /^Download kelbar-layout3\.zip/ });
  await link.waitFor({ timeout: 120000 });
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const unpacked = unzipSync(new Uint8Array(readFileSync(await download.path())));
  assert.deepEqual(Object.keys(unpacked), Object.keys(entries));
  for (const name of Object.keys(entries)) assert.ok(Buffer.from(unpacked[name]).equals(readFileSync(join(outputs, name))), name);
  await context.close();
});
