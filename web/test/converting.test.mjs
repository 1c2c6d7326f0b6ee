// kelbar.html's Convert: one summary, focus on the download beside it, every output inspected again
// before it is offered and equal to the command-line kelbar's bytes in every layout, the CSV report,
// and another layout clearing what was converted for the one before.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { unzipSync } from 'fflate';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertTo, cut13, download, downloadLink, file, layoutChoice, row, sample, settled, status,
  strayRequests } from './steps.mjs';

describe('converting', () => {
  test('one summary, focus on Download, results cleared by any change, and a CSV report', async () => {
    const { page, context } = await openPage(browser, server.url);
    const three = cli(sample, 1, 3);
    await add(page, [file('sample1.wth', sample), file('two.wth', cli(sample, 1, 2)), file('three.wth', three), file('cut.wth', cut13),
      file('notes.txt', 'hello\n')]);
    await convertTo(page, 3);
    assert.equal(await page.locator('[role=status], [aria-live]').count(), 1, 'the summary is the only live region');
    assert.equal(await status(page).textContent(), '2 converted · 1 already in layout 3 · 1 damaged · 1 not a weather file');
    assert.match(await page.evaluate(() => document.activeElement.textContent), /^Download kelbar-layout3\.zip \(45\d KB\)$/);
    const got = await download(page);
    assert.equal(got.name, 'kelbar-layout3.zip');
    const entries = unzipSync(new Uint8Array(got.bytes));
    assert.deepEqual(Object.keys(entries), ['sample1.wth', 'two.wth', 'three.wth'], 'the file already in layout 3 too, under its own name');
    for (const bytes of Object.values(entries)) assert.ok(Buffer.from(bytes).equals(three));
    assert.equal(await row(page, 'three.wth').locator('.verdict p').textContent(), 'Put in the download unchanged as three.wth · checked: layout 3, all 24 records complete.');

    const [report] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Save the list as CSV' }).click()]);
    assert.equal(report.suggestedFilename(), 'kelbar-report.csv');
    const lines = readFileSync(await report.path(), 'utf8').split('\r\n');
    assert.equal(lines[0], '\uFEFFFile,Input layout,Verdict,Details,Output file,Weather name,Year,Latitude,Longitude,Time zone,File type');
    assert.equal(lines[1], 'sample1.wth,1 Liant/RM,Converted,"Converted as sample1.wth · checked: layout 3, all 24 records complete.",sample1.wth,EUGENE OREGON 1987,1987,44.12,123.22,8,"60-bit, Solar Data on File"');
    assert.match(lines[3], /^three\.wth,3 Microsoft,Already in layout 3,/);
    assert.match(lines[4], /^cut\.wth,,Damaged,"It starts as layout 1 \(Liant\/RM\), but record 13 is cut short: .*",,EUGENE OREGON 1987,/);
    assert.match(lines[5], /^notes\.txt,,Not a weather file,/);
    assert.equal(lines.length, 7);

    // Another layout: nothing converted for layout 3 stays on screen.
    await layoutChoice(page).selectOption('2');
    await settled(page);
    assert.equal(await downloadLink(page).count(), 0);
    assert.equal(await status(page).textContent(), 'Layout 2 chosen: what was converted for the other layout is gone.');
    assert.equal(await page.getByText('Converted as', { exact: false }).count(), 0);
    assert.equal(await page.getByText('Put in the download unchanged as', { exact: false }).count(), 0);
    assert.match(await row(page, 'sample1.wth').locator('.badge').textContent(), /Ready/);
    await convertTo(page, 2);
    assert.match(await downloadLink(page).textContent(), /^Download kelbar-layout2\.zip \(\d+ KB\)$/);
    await context.close();
  });

  test('each output is inspected again before it is offered, in every layout, with kelbar\'s bytes', async () => {
    const { page, context, requests } = await openPage(browser, server.url);
    await add(page, [file('sample1.wth', sample)]);
    for (const to of [2, 3, 4]) {
      await convertTo(page, to);
      assert.equal(await row(page, 'sample1.wth').locator('.verdict p').textContent(),
        `Converted as sample1.wth · checked: layout ${to}, all 24 records complete.`);
      const got = await download(page);
      assert.equal(got.name, 'sample1.wth');
      assert.ok(got.bytes.equals(cli(sample, 1, to)), `layout ${to}: the same bytes as kelbar's`);
    }
    assert.deepEqual(strayRequests(requests, server.url), []);
    await context.close();
  });
});
