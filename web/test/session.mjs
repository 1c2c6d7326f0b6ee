// The browser and the page's server that a browser test file's tests share: importing this module
// starts both before the file's first test and closes them after its last, removing the scratch
// folder of steps.mjs with them. node --test runs each test file in a process of its own, so each
// file has a browser of its own. browser and server are set from the first test on.
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launch, servePage } from './browser.mjs';
import { removeScratch } from './steps.mjs';

export let browser, server;

// node --test takes every module in test/ for a test file, this one too; run so, it starts nothing.
if (process.argv[1] !== fileURLToPath(import.meta.url)) {
  before(async () => {
    browser = await launch();
    server = await servePage();
  });
  after(async () => {
    await browser?.close();
    server?.close();
    removeScratch();
  });
}
