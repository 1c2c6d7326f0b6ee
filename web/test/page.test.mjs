// kelbar.html in Debian's Chromium: files chosen and inspected, converted to every layout with the
// same bytes as the command-line kelbar, damaged files refused in kelbar's words, several files as
// one zip, from file:// and over HTTP, with no request leaving the page and no accessibility
// violation. KELBAR_BINARY is the command-line kelbar, KELBAR_SAMPLE the bundled sample.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { unzipSync } from 'fflate';

import { launch, openPage, pagePath, servePage } from './browser.mjs';

const root = new URL('../..', import.meta.url).pathname;
const kelbar = process.env.KELBAR_BINARY ?? join(root, 'build', 'kelbar');
const samplePath = process.env.KELBAR_SAMPLE ?? join(root, 'examples', 'sample1.wth');
const sample = readFileSync(samplePath);
const scratch = mkdtempSync(join(tmpdir(), 'kelbar-page-'));
const axeSource = readFileSync(new URL('../node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');

// What the command-line kelbar makes of the bytes.
function cli(bytes, from, to) {
  const input = join(scratch, `in-${from}-${to}.wth`), output = join(scratch, `out-${from}-${to}.wth`);
  rmSync(output, { force: true });
  execFileSync('sh', ['-c', 'cat > "$1"', 'sh', input], { input: bytes });
  execFileSync(kelbar, [String(from), input, String(to), output], { stdio: 'ignore' });
  return readFileSync(output);
}

const file = (name, bytes) => ({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });

async function choose(page, ...files) {
  await page.setInputFiles('#files', files);
  await page.waitForFunction((n) => document.querySelectorAll('#results tbody tr').length === n, files.length);
}

async function convertTo(page, layout) {
  await page.check(`input[name="layout"][value="${layout}"]`);
  await page.click('#convert');
  return page.locator('#outcome');
}

async function download(page) {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#outcome a.download')]);
  return { name: dl.suggestedFilename(), bytes: readFileSync(await dl.path()) };
}

// Only the page itself, and the data and blob URLs it makes of its own bytes.
function strayRequests(requests, pageUrl) {
  return requests.filter((url) => url !== pageUrl && !url.startsWith('data:') && !url.startsWith('blob:'));
}

let browser, server;
before(async () => {
  browser = await launch();
  server = await servePage();
});
after(async () => {
  await browser?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

for (const origin of ['http', 'file']) {
  describe(`the page over ${origin}`, () => {
    const url = () => (origin === 'http' ? server.url : pathToFileURL(pagePath).href);

    test('the sample chosen through the file input shows its layout and header summary', async () => {
      const { page, context, requests } = await openPage(browser, url());
      await choose(page, file('sample1.wth', sample));
      const cells = await page.locator('#results tbody tr').first().locator('th, td').allTextContents();
      assert.deepEqual(cells, ['sample1.wth', 'layout 1 (Liant/RM), 24 whole records', 'EUGENE OREGON 1987  ', '1987',
        '44.12', '123.22', '8', '60-bit, Solar Data on File']);
      assert.deepEqual(strayRequests(requests, url()), []);
      await context.close();
    });

    test('converting the sample to each layout downloads the bytes kelbar writes', async () => {
      const { page, context, requests } = await openPage(browser, url());
      await choose(page, file('sample1.wth', sample));
      for (const to of [1, 2, 3, 4]) {
        const outcome = await convertTo(page, to);
        if (to === 1) {
          assert.match(await outcome.textContent(), /sample1\.wth: not converted: it is already in layout 1 \(Liant\/RM\)\./);
          assert.equal(await page.locator('#outcome a.download').count(), 0);
          continue;
        }
        const got = await download(page);
        assert.equal(got.name, `sample1-layout${to}.wth`);
        assert.ok(got.bytes.equals(cli(sample, 1, to)), `layout ${to}: the same bytes as kelbar's`);
      }
      assert.deepEqual(strayRequests(requests, url()), []);
      await context.close();
    });

    test('damaged files show their record error in kelbar\'s words and offer nothing', async () => {
      const { page, context } = await openPage(browser, url());
      const cut = sample.subarray(0, 12 * 6208 + 3000);
      const marker = Buffer.from(sample);
      marker[12 * 6208] = 0x39;  // the leading marker of record 13
      await choose(page, file('cut.wth', cut), file('marker.wth', marker));
      const rows = await page.locator('#results tbody tr td:first-of-type').allTextContents();
      assert.deepEqual(rows, ['not whole: it starts as layout 1 (Liant/RM), and record 13 fails there: end of file',
        'not whole: it starts as layout 1 (Liant/RM), and record 13 fails there: a marker that differs']);
      const outcome = await convertTo(page, 3);
      const items = await outcome.locator('li').evaluateAll((lis) => lis.map((li) => li.firstChild.textContent));
      assert.deepEqual(items, [
        'cut.wth: not converted: Error in record 13: Incorrect record length for file type Liant/RM',
        'marker.wth: not converted: Error in record 13: Incorrect record length for file type Liant/RM']);
      assert.equal(await page.locator('#outcome a.download').count(), 0);
      await page.locator('#outcome summary').first().click();
      assert.match(await page.locator('#outcome pre').first().textContent(), /Stop - Program terminated\.\n/);
      await context.close();
    });

    test('three files at once give one zip with the right entries and bytes', async () => {
      const { page, context, requests } = await openPage(browser, url());
      const two = cli(sample, 1, 2), four = cli(sample, 1, 4);
      await choose(page, file('sample1.wth', sample), file('two.wth', two), file('FOUR.WTH', four));
      await convertTo(page, 3);
      const got = await download(page);
      assert.equal(got.name, 'kelbar-layout3.zip');
      const entries = unzipSync(new Uint8Array(got.bytes));
      assert.deepEqual(Object.keys(entries).sort(), ['FOUR-layout3.WTH', 'sample1-layout3.wth', 'two-layout3.wth']);
      const three = cli(sample, 1, 3);
      for (const name of Object.keys(entries)) assert.ok(Buffer.from(entries[name]).equals(three), name);
      assert.deepEqual(strayRequests(requests, url()), []);
      await context.close();
    });
  });
}

test('files in no layout or cut short leave no trace in the next conversion', async () => {
  const { page, context } = await openPage(browser, server.url);
  await choose(page, file('text.txt', Buffer.from('lorem ipsum')), file('cut.wth', sample.subarray(0, 9000)),
    file('sample1.wth', sample));
  const outcome = await convertTo(page, 4);
  const items = await outcome.locator('li').evaluateAll((lis) => lis.map((li) => li.firstChild.textContent));
  assert.deepEqual(items, ['text.txt: not converted: it matches no layout: its first bytes are 6C 6F 72 65.',
    'cut.wth: not converted: Error in record  2: Incorrect record length for file type Liant/RM',
    'sample1.wth: converted to layout 4 (Lahey) as sample1-layout4.wth.']);
  const got = await download(page);
  assert.ok(got.bytes.equals(cli(sample, 1, 4)), 'after a stopped run, the next is whole');
  await context.close();
});

test('no accessibility violation, at a desktop and a phone width; a screenshot for people to look at', async () => {
  for (const viewport of [{ width: 1200, height: 900 }, { width: 390, height: 844 }]) {
    const { page, context } = await openPage(browser, server.url, viewport);
    await choose(page, file('sample1.wth', sample), file('cut.wth', sample.subarray(0, 80000)));
    await convertTo(page, 3);
    await page.locator('#outcome summary').first().click();
    await page.addScriptTag({ content: axeSource });
    const result = await page.evaluate(() => axe.run());  // eslint-disable-line no-undef
    assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.help}`), [], `width ${viewport.width}`);
    const name = viewport.width > 600 ? 'kelbar-page.png' : 'kelbar-page-phone.png';
    await page.screenshot({ path: join(dirname(pagePath), name), fullPage: true });
    await context.close();
  }
});

test('files dropped on the page are taken like chosen ones', async () => {
  const { page, context } = await openPage(browser, server.url);
  await page.evaluate(async (bytes) => {
    const transfer = new DataTransfer();
    for (const name of ['a.wth', 'b.wth']) transfer.items.add(new File([new Uint8Array(bytes)], name));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, [...sample]);
  await page.waitForFunction(() => document.querySelectorAll('#results tbody tr').length === 2);
  const names = await page.locator('#results tbody th').allTextContents();
  assert.deepEqual(names, ['a.wth', 'b.wth']);
  assert.equal(await page.locator('#status').textContent(), '2 files chosen, 2 whole.');
  await context.close();
});

test('the page can be used from the keyboard alone', async () => {
  const { page, context } = await openPage(browser, server.url);
  await choose(page, file('sample1.wth', sample));
  await page.focus('#files');
  const reached = [];
  for (let n = 0; n < 12; ++n) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.name || document.activeElement.tagName));
  }
  assert.ok(reached.includes('layout'), `the layout choice is reached: ${reached}`);
  assert.ok(reached.includes('convert'), `the button is reached: ${reached}`);
  await page.focus('input[name="layout"][value="2"]');
  await page.keyboard.press('Space');
  await page.focus('#convert');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#outcome a.download');
  const got = await download(page);
  assert.ok(got.bytes.equals(cli(sample, 1, 2)));
  await context.close();
});
