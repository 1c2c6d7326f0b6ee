// Shared by the browser tests and the benchmark: Debian's Chromium through playwright-core (which
// downloads no browser of its own), the page served on the loopback address, and every request
// the page makes recorded.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { chromium } from 'playwright-core';

export const pagePath = process.env.KELBAR_PAGE ?? new URL('../../build-web/kelbar.html', import.meta.url).pathname;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH; set CHROMIUM');
}

// extra: more of Chromium's switches (the benchmark's --js-flags=--expose-gc).
export async function launch(extra = []) {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // Without these Chromium reaches out to its own services at start-up.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...extra],
  });
}

// Serves the page alone, on 127.0.0.1.
export async function servePage() {
  const html = readFileSync(pagePath);
  const server = createServer((request, response) => {
    if (request.url === '/' || request.url === '/kelbar.html') {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(html);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/kelbar.html`, close: () => server.close() };
}

// A page on the URL, ready when kelbar's core has loaded. requests lists every URL it asked for,
// messages every console message and page error; the page keeps its long tasks in window.longTasks.
// Options go to the browser context (viewport, colorScheme, hasTouch, isMobile, ...); init, when
// given, runs in the page before its own scripts.
export async function openPage(browser, url, options = {}, init = null) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 }, ...options });
  const page = await context.newPage();
  const requests = [], messages = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => messages.push(`pageerror: ${error.message}`));
  await page.addInitScript(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: 'longtask', buffered: true });
  });
  // The browser's file and folder pickers cannot be driven headless: the page has none, unless init
  // puts a test's own in their place.
  await page.addInitScript(() => {
    window.showSaveFilePicker = undefined;
    window.showDirectoryPicker = undefined;
  });
  if (init) await page.addInitScript(init);
  const started = performance.now();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return { page, context, requests, messages, readyMs: performance.now() - started };
}
