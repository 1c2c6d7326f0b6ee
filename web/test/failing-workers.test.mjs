// kelbar.html when one of its workers fails: made to fail (by the page's test switch) at each kind
// of work, by an error nothing catches, by an error in its work, or by stopping without a word, the
// page says which file it lost and why, another worker does the rest, and nothing waits for good.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertButton, convertTo, download, file, layoutChoice, marked, settled, status, verdictTable } from './steps.mjs';
import { unzipSync } from 'fflate';


// What the page says of a worker's failure, by how it failed.
const why = { throw: /failed \(.*made to fail.*\)/, reject: /failed \(made to fail in its work\)/, stop: /stopped answering/ };
const names = ['a.wth', 'b.wth', 'c.wth', 'd.wth', 'e.wth', 'f.wth', 'g.wth', 'h.wth'];
const files = () => names.map((name, k) => file(name, marked(k + 1)));

// A page with one worker (as on a machine of two processors), made to fail at its first work of kind
// at, how (by the worker's test switch, a message before that work): what is done after is done by
// the worker started in its place. No clock decides that a worker stopped: the test says when
// (kelbarWorkersSilent), once the work it stops at was handed to it.
const failingPage = (at, how) => openPage(browser, server.url, {}, `{
  Object.defineProperty(navigator, 'hardwareConcurrency', { value: 2 });
  const post = Worker.prototype.postMessage;
  let fault = ${JSON.stringify({ at, how })};
  Worker.prototype.postMessage = function (message, ...rest) {
    if (!fault || message?.type !== fault.at) return post.call(this, message, ...rest);
    post.call(this, { type: 'fault', ...fault });
    fault = null;
    post.call(this, message, ...rest);
    window.faultFired = true;
  };
  window.kelbarWorkerSilence = 'by hand';
}`);

// A worker made to stop is taken to have stopped once it was handed the work it stops at.
async function stopped(page, how) {
  if (how !== 'stop') return;
  await page.waitForFunction(() => window.faultFired, null, { timeout: 60000 });
  await page.evaluate(() => window.kelbarWorkersSilent());
}

describe('a worker that fails leaves nobody waiting', () => {
  for (const how of ['throw', 'reject', 'stop']) {
    test(`reading (${how}): the file the worker was on is listed as not read and why; the others are judged`, async () => {
      const { page, context } = await failingPage('inspect', how);
      await page.getByLabel('Choose weather files').setInputFiles(files().slice(0, 3));
      await stopped(page, how);
      await settled(page);
      const table = await verdictTable(page);
      assert.deepEqual(table.map(([name, badge]) => [name, badge]), [['a.wth', '!Unreadable'], ['b.wth', '✓Ready'], ['c.wth', '✓Ready']]);
      assert.match(table[0][2], /^It was not read: the page's worker reading it /);
      assert.match(table[0][2], why[how]);
      await context.close();
    });

    test(`converting (${how}): the file the worker was on is not converted and says why, the rest are, and Convert does it then`, async () => {
      const { page, context } = await failingPage('convert', how);
      await add(page, files());
      await layoutChoice(page).selectOption('3');
      await convertButton(page).click();
      await stopped(page, how);
      await settled(page);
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
      await stopped(page, how);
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
      window.kelbarWorkerSilence = 'by hand';
    }`);
    const six = names.slice(0, 6);
    await add(page, files().slice(0, 6));
    await page.evaluate(() => {
      const read = Blob.prototype.arrayBuffer;
      window.read = new Set();
      Blob.prototype.arrayBuffer = function () {
        if (this.name === 'c.wth') return new Promise(() => {});
        return read.call(this).then((bytes) => (window.read.add(this.name), bytes));
      };
    });
    await layoutChoice(page).selectOption('3');
    await convertButton(page).click();
    // The others read, the worker is taken to have stopped while c.wth is not.
    await page.waitForFunction(() => window.read.size === 5, null, { timeout: 60000 });
    await page.evaluate(() => window.kelbarWorkersSilent());
    await settled(page);
    const table = await verdictTable(page);
    assert.deepEqual(table.filter(([, badge]) => !badge.endsWith('Converted')), [['c.wth', table[2][1], 'It was not converted: the browser never finished reading it. Convert tries it again.']]);
    assert.deepEqual(Object.keys(unzipSync(new Uint8Array((await download(page)).bytes))), six.filter((name) => name !== 'c.wth'));
    await context.close();
  });

  test('a worker that says nothing for the time allowed is taken to have stopped', async () => {
    // One file, so that nothing is left for the worker in its place to do within that time.
    const { page, context } = await openPage(browser, server.url, {}, `{
      Object.defineProperty(navigator, 'hardwareConcurrency', { value: 2 });
      window.kelbarWorkerSilence = 2000;
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, ...rest) {
        if (message?.type === 'convert') post.call(this, { type: 'fault', at: 'convert', how: 'stop' });
        return post.call(this, message, ...rest);
      };
    }`);
    await add(page, [file('a.wth', marked(1))]);
    await convertTo(page, 3);
    assert.deepEqual(await verdictTable(page), [['a.wth', '!Not converted', 'It was not converted: the page\'s worker converting it stopped answering. Convert tries it again.']]);
    await context.close();
  });
});
