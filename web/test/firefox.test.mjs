// The page's main path in Firefox ESR, from a file:// URL as a person opens it from disk: choose
// weather files and a zip archive of more, choose the layout, convert, download, and the download's
// entries are kelbar's own bytes. Skipped where no Firefox is installed, but never in CI.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { unzipSync } from 'fflate';

import { pagePath } from './browser.mjs';
import { findFirefox, launchFirefox, Tab } from './firefox.mjs';
import { cli, marked, removeScratch, sample, scratch } from './steps.mjs';
import { rawZip } from './zips.mjs';

const missing = !findFirefox() && process.env.CI !== 'true';
// Bounds on a Firefox that never starts or never answers, so that such a run fails rather than
// waits for good; no step is timed against them.
const bound = { timeout: 300000 };
let firefox;
before(async () => {
  if (!missing) firefox = await launchFirefox();
}, bound);
after(async () => {
  await firefox?.close();
  removeScratch();
});

describe('in Firefox', { skip: missing && 'no firefox-esr on PATH' }, () => {
  test('choose, convert, download: the outputs are kelbar\'s bytes', bound, async () => {
    const tab = await Tab.open(firefox, pathToFileURL(pagePath).href);
    await tab.until('() => document.body.dataset.ready === "true"');
    const chosen = [join(scratch, 'EUGENE.wth'), join(scratch, 'stations.zip')];
    writeFileSync(chosen[0], sample);
    writeFileSync(chosen[1], rawZip([{ name: Buffer.from('north/one.wth'), data: marked(1) }, { name: Buffer.from('north/two.wth'), data: marked(2) }]));
    await tab.setFiles(await tab.chooser('Choose weather files'), chosen);
    const settled = '() => document.body.dataset.busy === "false" && document.querySelector("#files-table tbody").dataset.drawing !== "true"';
    await tab.until(`() => document.querySelectorAll('#files-table tbody tr').length === 3 && (${settled})()`);
    assert.equal(await tab.value('() => document.getElementById("tally").textContent'), '3 files: 3 ready');

    await tab.choose(await tab.byRole('combobox', 'Layout your QEB-2 build reads'), '3');
    await tab.click(await tab.byRole('button', 'Convert'));
    await tab.until(`() => document.getElementById('download').hidden === false && (${settled})()`);
    assert.match(await tab.value('() => document.getElementById("status").textContent'), /^3 converted/);
    const link = await tab.value('() => document.getElementById("download").textContent');
    await tab.click(await tab.byRole('link', link));
    const saved = await tab.saved();
    assert.equal(saved.split('/').at(-1), 'kelbar-layout3.zip');
    const entries = unzipSync(new Uint8Array(readFileSync(saved)));
    assert.deepEqual(Object.keys(entries).sort(), ['EUGENE.wth', 'north/one.wth', 'north/two.wth']);
    assert.ok(Buffer.from(entries['EUGENE.wth']).equals(cli(sample, 1, 3)));
    assert.ok(Buffer.from(entries['north/one.wth']).equals(cli(marked(1), 1, 3)));
    assert.ok(Buffer.from(entries['north/two.wth']).equals(cli(marked(2), 1, 3)));
  });
});
