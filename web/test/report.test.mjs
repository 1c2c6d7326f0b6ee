// The page's CSV report of a batch of files, compared byte for byte with tests/golden/report.csv,
// which the core's own test builds from the same files: the page's report and kelbar-batch's are
// made by the same code. KELBAR_BINARY is the command-line kelbar, KELBAR_SAMPLE the sample.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { cli, file, sample } from './steps.mjs';
import { rawZip } from './zips.mjs';

const root = new URL('../..', import.meta.url).pathname;
const golden = readFileSync(join(root, 'tests', 'golden', 'report.csv'));

// The sample (layout 1) with another header in record 1: name, latitude, longitude, time zone.
function withHeader(name, latitude, longitude, timeZone) {
  const bytes = Buffer.from(sample);
  bytes.write(name.padEnd(20), 4, 'latin1');
  bytes.writeFloatLE(latitude, 4 + 24);
  bytes.writeFloatLE(longitude, 4 + 28);
  bytes.writeInt32LE(timeZone, 4 + 32);
  return bytes;
}

test('the report of converted, kept, damaged, foreign and refused files is the golden report', async () => {
  const { page, context, messages } = await openPage(browser, server.url);
  await page.getByLabel('Choose weather files').setInputFiles([
    file('a.wth', sample),
    file('b3.wth', cli(sample, 1, 3)),
    file('damaged.wth', sample.subarray(0, 100000)),
    file('notes.wth', 'hello\n'),
    file('south.wth', cli(withHeader('-PUNTA ARENAS, CHILE', -53.15, -70.92, -4), 1, 4)),
    file('=SUM(A1).wth', cli(sample, 1, 2)),
    file('Smith, "Jr".wth', sample),
    file('names.zip', rawZip([{ name: Buffer.from('cr\r\nlf "q", c.wth'), data: sample }])),
  ]);
  const settled = () => page.waitForFunction(() => document.body.dataset.busy === 'false' &&
    document.querySelector('#files-table tbody').dataset.drawing !== 'true', null, { timeout: 60000 });
  await settled();
  await page.getByLabel('Layout your QEB-2 build reads').selectOption('3');
  await page.getByRole('button', { name: 'Convert', exact: true }).click();
  await settled();
  const [report] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Save the list as CSV' }).click()]);
  const got = readFileSync(await report.path());
  // Line by line first, so that a difference names its file.
  assert.deepEqual(got.toString('utf8').split('\r\n'), golden.toString('utf8').split('\r\n'));
  assert.ok(got.equals(golden), 'byte for byte');
  assert.deepEqual(messages.filter((m) => m.startsWith('pageerror') || m.startsWith('error')), []);
  await context.close();
});
