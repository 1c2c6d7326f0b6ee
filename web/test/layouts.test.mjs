// kelbar.html's choice of layout: named as the rows name them, the QEB-2 builds of each listed from
// kelbar's usage text before any choice, nothing chosen at first, the last choice remembered, and
// Convert waiting with its reason until there is something to convert.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { openPage, pagePath } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, convertButton, file, kelbar, layoutChoice, row, sample, settled } from './steps.mjs';

describe('the layout chosen', () => {
  test('layouts named as the rows name them, each one\'s builds listed before any choice, none chosen at first, the last choice remembered, Convert disabled with its reason', async () => {
    const { page, context } = await openPage(browser, pathToFileURL(pagePath).href);
    assert.deepEqual(await layoutChoice(page).locator('option').allTextContents(),
      ['Choose a layout…', 'Layout 1 (Liant/RM)', 'Layout 2 (Microway)', 'Layout 3 (Microsoft)', 'Layout 4 (Lahey)']);
    assert.equal(await layoutChoice(page).inputValue(), '', 'no layout chosen on a first visit');
    assert.equal(await page.getByText('Not sure? Add a file that your QEB-2 build already reads: its row names its layout.').isVisible(), true);
    // The builds are kelbar's usage text, as kelbar prints it, listed for every layout before any
    // choice; the one chosen is marked.
    const usage = spawnSync(kelbar, [], { encoding: 'latin1' }).stdout.replaceAll('\r\n', '\n');
    const list = page.getByRole('list', { name: 'The QEB-2 builds that read each layout' }).getByRole('listitem');
    const all = [[1, 'Liant/RM', ['Ostrevan QEB2 C&D - liant/RM FTN']], [2, 'Microway', ['Quorvane QEB2 386 - Microway FTN', 'm-TELMORv386, KRV/OLQ/ZEMRA/TYB QEB-2']],
      [3, 'Microsoft', ['micro-TELMOR AT - Microsoft FTN']], [4, 'Lahey', ['Ostrevan QEB2 DX  - lahey FTN']]];
    for (const [, , builds] of all) for (const build of builds) assert.ok(usage.includes(build), build);
    const lines = all.map(([n, name, builds]) => `Layout ${n} (${name}): ${builds.join(', or ')}`);
    assert.deepEqual(await list.allTextContents(), lines);
    assert.ok(await list.first().isVisible());
    for (const [n] of all) {
      await layoutChoice(page).selectOption(String(n));
      assert.deepEqual(await list.allTextContents(), lines.map((line, k) => (k === n - 1 ? `${line} (chosen)` : line)));
    }
    await layoutChoice(page).selectOption('');
    assert.deepEqual(await list.allTextContents(), lines);
    assert.equal(await layoutChoice(page).getAttribute('aria-describedby'), 'layout-hint builds');
    assert.ok(await convertButton(page).isDisabled());
    const reason = () => page.locator('#reason').textContent();
    assert.equal(await reason(), 'Add weather files to convert.');
    await add(page, [file('sample1.wth', sample)]);
    assert.equal(await reason(), 'Choose the layout your QEB-2 build reads.');
    assert.equal(await convertButton(page).getAttribute('aria-describedby'), 'reason');
    await layoutChoice(page).selectOption('1');
    await settled(page);
    assert.ok(await convertButton(page).isDisabled());
    assert.equal(await reason(), 'No file here can be converted to layout 1: 1 already in layout 1.');
    assert.match(await row(page, 'sample1.wth').locator('.badge').textContent(), /Already in layout 1/);
    await layoutChoice(page).selectOption('4');
    assert.ok(await convertButton(page).isEnabled());
    assert.equal(await reason(), '1 file will be converted to layout 4.');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await layoutChoice(page).inputValue(), '4', 'the last choice is remembered');
    await context.close();
  });
});
