// kelbar.html's rows drawn again: a row whose verdict changes (converted, then another layout chosen)
// shows the new verdict whole, badge, icon, sentence and what kelbar said, and back under the first
// verdict it is the row first drawn, element for element. KELBAR_BINARY is the command-line kelbar,
// KELBAR_SAMPLE the sample.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, convertTo, cut13, file, layoutChoice, row, rows, sample, settled } from './steps.mjs';

// Each row as drawn, with whether what kelbar said is shown.
const drawn = (page) => rows(page).evaluateAll((trs) => trs.map((tr) => ({
  html: tr.outerHTML, open: [...tr.querySelectorAll('.said')].map((b) => b.ariaExpanded),
})));

test('a row drawn again shows its new verdict whole, and its first one as it was first drawn', async () => {
  const { page, context } = await openPage(browser, server.url);
  await add(page, [file('sample1.wth', sample), file('cut.wth', cut13), file('notes.txt', 'hello\n')]);
  const first = await drawn(page);
  assert.equal(first.length, 3);
  const sampleRow = row(page, 'sample1.wth');
  await sampleRow.getByRole('button', { name: 'Details of sample1.wth', exact: true }).click();

  await convertTo(page, 3);
  const cells = (html) => html.replace(/<td class="verdict">[\s\S]*?<\/td>/, '');
  const converted = await drawn(page);
  for (const [n, { html }] of converted.entries()) assert.equal(cells(html), cells(first[n].html), 'only the verdict cell changes');
  assert.equal(await sampleRow.locator('.badge').getAttribute('class'), 'badge converted');
  assert.equal(await sampleRow.locator('.badge').textContent(), '✓Converted');
  assert.equal(await sampleRow.locator('.verdict p').textContent(), 'Converted as sample1.wth · checked: layout 3, all 24 records complete.');
  assert.deepEqual(converted[0].open, ['false'], 'what kelbar printed is shown closed');
  assert.equal(await sampleRow.locator('pre').count(), 0, 'and not laid out');
  // Named by its words and its file, the mark beside them aside.
  const shown = sampleRow.getByRole('button', { name: 'Details of sample1.wth: what kelbar printed', exact: true });
  await shown.click();
  assert.equal(await shown.getAttribute('aria-expanded'), 'true');
  assert.match(await sampleRow.locator('pre').textContent(), /\nProcessing completed\n$/);
  await row(page, 'cut.wth').getByRole('button', { name: 'Details of cut.wth: what kelbar printed', exact: true }).click();
  assert.match(await row(page, 'cut.wth').locator('pre').textContent(), /Error in record 13: Incorrect record length/);

  // Another layout, the question whether to drop the outputs answered yes: every row is again the
  // row first drawn.
  page.once('dialog', (dialog) => dialog.accept());
  await layoutChoice(page).selectOption('2');
  await settled(page);
  assert.deepEqual(await drawn(page), first);
  await context.close();
});

test('a name that would show itself reversed is shown with that character escaped', async () => {
  const { page, context } = await openPage(browser, server.url);
  await add(page, [file('gpj\u202eexe.wth', sample)]);
  assert.equal(await rows(page).first().locator('.name').textContent(), 'gpj\\xE2\\x80\\xAEexe.wth');
  await context.close();
});
