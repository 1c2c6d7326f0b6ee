// After a download the page says beside the link what was handed to the browser, so that nobody
// presses Download again to see whether anything happened; a new offer takes the words away.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, convertTo, download, downloadLink, file, marked, sample, status } from './steps.mjs';

const offered = (page) => page.getByText(/^Offered /);

test('the words beside the download name what was offered, for a zip and for one file, until another download is made', async () => {
  for (const [files, name, said] of [
    [[file('a.wth', sample), file('b.wth', marked(2))], 'kelbar-layout2.zip', /^Offered kelbar-layout2\.zip \([\d.,]+ [KM]B, 2 files\): your browser saves it with your downloads\.$/],
    [[file('a.wth', sample)], 'a.wth', /^Offered a\.wth \([\d.,]+ [KM]B\): your browser saves it with your downloads\.$/],
  ]) {
    const { page, context } = await openPage(browser, server.url);
    await add(page, files);
    await convertTo(page, 2);
    const summary = await status(page).textContent();
    assert.equal(await offered(page).count(), 0, 'nothing offered before the download');
    const got = await download(page);
    assert.equal(got.name, name);
    await page.waitForFunction(() => document.getElementById('offered').textContent !== '', null, { timeout: 30000 });
    assert.match(await offered(page).textContent(), said);
    assert.equal(await status(page).textContent(), summary, 'the summary stays');
    // A screen reader hears the words with the link, which describes itself by them.
    assert.match(await downloadLink(page).evaluate((link) => document.getElementById(link.getAttribute('aria-describedby')).textContent), said);
    // Another layout makes another download: what was offered before is not it.
    await convertTo(page, 3);
    await page.waitForFunction(() => document.getElementById('offered').textContent === '', null, { timeout: 30000 });
    assert.equal(await offered(page).count(), 0);
    await context.close();
  }
});
