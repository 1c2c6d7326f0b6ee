// kelbar.html when one of its workers fails: made to fail (by the page's test switch) at each kind
// of work, by an error nothing catches, by an error in its work, or by stopping without a word, the
// page says which file it lost and why, another worker does the rest, and nothing waits for good.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { openPage } from './browser.mjs';
import { add, browserAndServer, cli, convertButton, convertTo, download, file, marked, settled, status, verdictTable } from './steps.mjs';
import { unzipSync } from 'fflate';

let browser, server;
browserAndServer((b, s) => {
  browser = b;
  server = s;
});

// What the page says of a worker's failure, by how it failed.
const why = { throw: /failed \(.*made to fail.*\)/, reject: /failed \(made to fail in its work\)/, stop: /stopped answering/ };
const names = ['a.wth', 'b.wth', 'c.wth', 'd.wth', 'e.wth', 'f.wth', 'g.wth', 'h.wth'];
const files = () => names.map((name, k) => file(name, marked(k + 1)));

// A page with one worker (as on a machine of two processors), made to fail at its first work of kind
// at, how (by the worker's test switch, a message before that work): what is done after is done by
// the worker started in its place. A worker that says nothing is taken to have stopped after a few
// seconds here (the silence of one that stopped lasts for ever).
const failingPage = (at, how) => openPage(browser, server.url, {}, `{
  Object.defineProperty(navigator, 'hardwareConcurrency', { value: 2 });
  const post = Worker.prototype.postMessage;
  let fault = ${JSON.stringify({ at, how })};
  Worker.prototype.postMessage = function (message, ...rest) {
    if (fault && message?.type === fault.at) {
      post.call(this, { type: 'fault', ...fault });
      fault = null;
    }
    return post.call(this, message, ...rest);
  };
  window.kelbarWorkerSilence = 5000;
}`);

describe('a worker that fails leaves nobody waiting', () => {
  for (const how of ['throw', 'reject', 'stop']) {
    test(`reading (${how}): the file the worker was on is listed as not read and why; the others are judged`, async () => {
      const { page, context } = await failingPage('inspect', how);
      await add(page, files().slice(0, 3));
      const table = await verdictTable(page);
      assert.deepEqual(table.map(([name, badge]) => [name, badge]), [['a.wth', '!Unreadable'], ['b.wth', '✓Ready'], ['c.wth', '✓Ready']]);
      assert.match(table[0][2], /^It was not read: the page's worker reading it /);
      assert.match(table[0][2], why[how]);
      await context.close();
    });

    test(`converting (${how}): the file the worker was on is not converted and says why, the rest are, and Convert does it then`, async () => {
      const { page, context } = await failingPage('convert', how);
      await add(page, files());
      await convertTo(page, 3);
      const table = await verdictTable(page);
      const lost = table.filter(([, badge]) => !badge.endsWith('Converted'));
      assert.equal(lost.length, 1, JSON.stringify(table));
      assert.match(lost[0][2], /^It was not converted: the page's worker converting it .*\. Convert tries it again\.$/);
      assert.match(lost[0][2], why[how]);
      const first = unzipSync(new Uint8Array((await download(page)).bytes));
      assert.deepEqual(Object.keys(first), names.filter((name) => name !== lost[0][0]));

      await convertButton(page).click();
      await settled(page);
      assert.equal(await status(page).textContent(), '8 converted');
      const all = unzipSync(new Uint8Array((await download(page)).bytes));
      assert.deepEqual(Object.keys(all), names);
      for (const [k, name] of names.entries()) assert.ok(Buffer.from(all[name]).equals(cli(marked(k + 1), 1, 3)), name);
      await context.close();
    });

    test(`the report (${how}): not made, said so; saved again, it is made`, async () => {
      const { page, context } = await failingPage('report', how);
      await add(page, files().slice(0, 3));
      const save = page.getByRole('button', { name: /CSV/ });
      await save.click();
      await page.waitForFunction(() => document.querySelector('[role="status"]').textContent.startsWith('The CSV report was not made'), null, { timeout: 60000 });
      assert.match(await status(page).textContent(), why[how]);
      const [saved] = await Promise.all([page.waitForEvent('download'), save.click()]);
      assert.equal(readFileSync(await saved.path(), 'utf8').trim().split('\n').length, 4, 'the header and a line for each file');
      await context.close();
    });
  }

  test('a file the browser never finishes reading for its worker is said so; the others are converted', async () => {
    const { page, context } = await openPage(browser, server.url, {}, `{
      Object.defineProperty(navigator, 'hardwareConcurrency', { value: 2 });
      window.kelbarWorkerSilence = 5000;
    }`);
    await add(page, files());
    await page.evaluate(() => {
      const read = Blob.prototype.arrayBuffer;
      Blob.prototype.arrayBuffer = function () {
        return this.name === 'c.wth' ? new Promise(() => {}) : read.call(this);
      };
    });
    await convertTo(page, 3);
    const table = await verdictTable(page);
    assert.deepEqual(table.filter(([, badge]) => !badge.endsWith('Converted')), [['c.wth', table[2][1], 'It was not converted: the browser never finished reading it. Convert tries it again.']]);
    assert.deepEqual(Object.keys(unzipSync(new Uint8Array((await download(page)).bytes))), names.filter((name) => name !== 'c.wth'));
    await context.close();
  });
});
