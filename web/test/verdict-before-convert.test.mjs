// The verdict a row gives before Convert is what Convert then does: a file already in the layout
// chosen but with bytes after its 24th record is written again by kelbar, so it is ready to
// convert, Convert takes it even when it is the only file, and it comes out converted, as kelbar's
// own bytes; a file that is kelbar's own bytes in the layout is put in the download unchanged.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertButton, download, file, layoutChoice, marked, settled, status, verdictTable } from './steps.mjs';


describe('the verdict before Convert is the one after it', () => {
  test('a file in the layout with bytes after its records is ready, is converted, and comes out as kelbar writes it', async () => {
    const { page, context, messages } = await openPage(browser, server.url);
    const tail = Buffer.concat([cli(marked(1), 1, 3), Buffer.from('tail')]);
    await add(page, [file('tail.wth', tail)]);
    await layoutChoice(page).selectOption('3');
    await settled(page);
    assert.deepEqual(await verdictTable(page), [
      ['tail.wth', '✓Ready', 'It is in layout 3 but has bytes after its 24th record, which kelbar leaves out: ready to convert.']]);
    assert.equal(await convertButton(page).isEnabled(), true, 'the only file is one to convert');
    await convertButton(page).click();
    await settled(page);
    assert.equal((await verdictTable(page))[0][1], '✓Converted');
    assert.match(await status(page).textContent(), /^1 converted/);
    const got = await download(page);
    assert.equal(got.name, 'tail.wth');
    assert.ok(got.bytes.equals(cli(tail, 3, 3)), 'the download is kelbar\'s output, without the bytes after the records');
    assert.equal(got.bytes.length, tail.length - 4);

    // Beside it, kelbar's own bytes in the layout stay as they are.
    await add(page, [file('exact.wth', cli(marked(2), 1, 3))]);
    assert.deepEqual((await verdictTable(page))[1].slice(0, 2), ['exact.wth', '=Already in layout 3']);
    assert.deepEqual(messages, []);
    await context.close();
  });
});
