// The page: files in, kelbar's verdicts and converted files out. The worker does the work on bytes;
// this moves files to it, keeps one record per file and draws.
import { layoutBuilds, outputNames, plural, sizeText } from './names.js';
import { csvReport } from './report.js';
import { Selection } from './selection.js';
import { convertBlocked, outcomeOf, summaryText, verdictOf } from './verdicts.js';
import { RowView } from './view.js';

const $ = (id) => document.getElementById(id);
const selection = new Selection();
const storageKey = 'kelbar-layout';
let worker, sizeLimit = Infinity;
let to = null;
let adding = null;   // { total, done, added, duplicates: [names] } while files are being read
let results = null;  // { run, items, outcomes: Map id -> run, blob, name, url } after Convert
let runNumber = 0;
let refreshQueued = false;

const view = new RowView($('files-table').tBodies[0], removeFile);

function say(text) {
  $('status').textContent = text;
}

// The record of each file: its verdict for the chosen layout and, after Convert, its outcome.
function records() {
  return selection.files.map((file) => {
    const verdict = verdictOf(file, to, sizeLimit);
    const run = results?.outcomes.get(file.id) ?? null;
    const item = results?.items.get(file.id);
    const shown = run ? outcomeOf(verdict, run, to, item.outputName) : verdict;
    return { file, before: verdict, verdict: shown, run, key: `${shown.state}|${shown.sentence}|${run ? 1 : 0}` };
  });
}

function refresh() {
  refreshQueued = false;
  const list = records();
  view.show(list);
  const verdicts = list.map((r) => r.verdict);
  const count = selection.files.length;
  $('list').hidden = count === 0;
  $('clear').hidden = count === 0;
  $('report').hidden = count === 0;
  $('tally').textContent = count ? `${plural(count, 'file')}: ${summaryText(verdicts, to)}` : '';
  const blocked = convertBlocked(list.map((r) => r.before), to);
  const busy = adding !== null || (results !== null && !results.done);
  $('convert').disabled = blocked !== '' || busy || !worker;
  const ready = list.filter((r) => r.before.state === 'ready').length;
  $('reason').textContent = busy || results ? '' : blocked || `${plural(ready, 'file')} will be converted to layout ${to}.`;
}

function scheduleRefresh() {
  if (!refreshQueued) {
    refreshQueued = true;
    requestAnimationFrame(refresh);
  }
}

// Progress of a batch, shown only when it takes longer than a moment.
let progressTimer = null;
function progress(done, total, label) {
  const bar = $('progress');
  if (done >= total) {
    clearTimeout(progressTimer);
    progressTimer = null;
    bar.hidden = true;
    return;
  }
  bar.setAttribute('aria-label', label);
  bar.setAttribute('aria-valuenow', String(Math.round((100 * done) / total)));
  bar.firstElementChild.style.width = `${(100 * done) / total}%`;
  if (bar.hidden && !progressTimer) progressTimer = setTimeout(() => (bar.hidden = false), 250);
}

// Any change of the list or the layout: what was converted before no longer holds.
function clearResults() {
  if (!results) return;
  worker.postMessage({ type: 'cancel', run: results.run });
  if (results.url) URL.revokeObjectURL(results.url);
  results = null;
  const download = $('download');
  download.hidden = true;
  download.removeAttribute('href');
  progress(1, 1);
}

function addFiles(list) {
  const files = [...list];
  if (files.length === 0 || !worker) return;
  clearResults();
  if (!adding) adding = { total: 0, done: 0, added: 0, duplicates: [], waiting: new Map() };
  const items = files.map((blob) => ({ id: selection.newId(), name: blob.webkitRelativePath || blob.name, blob }));
  for (const item of items) adding.waiting.set(item.id, item.blob);
  adding.total += items.length;
  worker.postMessage({ type: 'inspect', items });
  say(`Reading ${plural(adding.total, 'file')}…`);
  refresh();
}

function inspected({ id, files }) {
  const original = adding.waiting.get(id);
  adding.waiting.delete(id);
  for (const [n, found] of files.entries()) {
    const file = { ...found, id: n === 0 ? id : selection.newId(), blob: found.blob ?? original };
    if (selection.add(file)) ++adding.added;
    else adding.duplicates.push(file.name);
  }
  ++adding.done;
  progress(adding.done, adding.total, 'Reading files');
  if (adding.done === adding.total) {
    const { added, duplicates } = adding;
    adding = null;
    const again = duplicates.length
      ? ` ${duplicates.length === 1 ? `${duplicates[0]} is` : `${plural(duplicates.length, 'file')} are`} already in the list and ${duplicates.length === 1 ? 'was' : 'were'} not added again.`
      : '';
    say(`${plural(added, 'file')} added.${again}`);
  }
  scheduleRefresh();
}

function removeFile(id) {
  const row = view.rowOf(id);
  const next = row?.nextElementSibling ?? row?.previousElementSibling;
  clearResults();
  const file = selection.remove(id);
  if (!file) return;
  say(`Removed ${file.name}.`);
  refresh();
  // Focus goes to the neighbour's Remove button, or back to the start when the list is empty.
  (next?.querySelector('button.remove') ?? $('files')).focus();
}

function clearAll() {
  clearResults();
  selection.clear();
  say('The list is empty.');
  refresh();
  $('files').focus();
}

function chooseLayout() {
  to = Number($('layout').value) || null;
  try {
    if (to) localStorage.setItem(storageKey, String(to));
  } catch {}  // storage refused (a private window): the choice lasts for this visit only
  clearResults();
  refresh();
}

function convert() {
  if ($('convert').disabled) return;
  clearResults();
  const list = records();
  const ready = list.filter((r) => r.verdict.state === 'ready');
  const names = outputNames(ready.map((r) => r.file.name), to);
  const items = new Map(ready.map((r, n) => [r.file.id, { id: r.file.id, blob: r.file.blob, from: r.verdict.from, outputName: names[n], offer: true }]));
  // Damaged files run too, so that what kelbar printed of them is one click away; nothing is offered.
  for (const r of list) {
    if (r.verdict.state === 'damaged') items.set(r.file.id, { id: r.file.id, blob: r.file.blob, from: r.verdict.from, offer: false });
  }
  results = { run: ++runNumber, items, outcomes: new Map(), done: false, url: null, started: performance.now() };
  const ordered = list.map((r) => items.get(r.file.id)).filter(Boolean);
  worker.postMessage({ type: 'convert', run: results.run, to, zipName: `kelbar-layout${to}.zip`, items: ordered });
  say(`Converting ${plural(ready.length, 'file')}…`);
  refresh();
}

function converted(message) {
  if (message.run !== results?.run) return;
  results.outcomes.set(message.id, message);
  progress(results.outcomes.size, results.items.size, 'Converting');
  scheduleRefresh();
}

function done({ run, blob, name }) {
  if (run !== results?.run) return;
  results.done = true;
  progress(1, 1);
  refresh();
  const summary = summaryText(records().map((r) => r.verdict), to);
  const download = $('download');
  if (blob) {
    results.url = URL.createObjectURL(blob);
    download.href = results.url;
    download.download = name;
    download.textContent = `Download ${name} (${sizeText(blob.size)})`;
    download.hidden = false;
    download.focus();
  }
  document.body.dataset.converted = String(results.run);
  say(summary);
}

function downloadReport() {
  const rows = records().map(({ file, verdict }) => ({
    name: file.name, inputLayout: file.inspection?.whole ?? file.inspection?.leadMatch, verdict, header: file.inspection?.header,
  }));
  const url = URL.createObjectURL(new Blob([csvReport(rows)], { type: 'text/csv' }));
  const a = Object.assign(document.createElement('a'), { href: url, download: 'kelbar-report.csv' });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function fillLayouts(usage) {
  const select = $('layout');
  for (const [number, builds] of Object.entries(layoutBuilds(usage))) {
    select.append(Object.assign(document.createElement('option'), { value: number, textContent: `${number} for ${builds.join(', or ')}` }));
  }
  let remembered = null;
  try {
    remembered = localStorage.getItem(storageKey);
  } catch {}
  if (remembered && select.querySelector(`option[value="${CSS.escape(remembered)}"]`)) select.value = remembered;
  to = Number(select.value) || null;
  select.disabled = false;
}

function setUp() {
  $('files').addEventListener('change', (e) => {
    addFiles(e.target.files);
    e.target.value = '';  // so that choosing the same file again is seen, and found a duplicate
  });
  // The whole window takes drops; a drop never opens the file in place of the page.
  for (const type of ['dragenter', 'dragover']) {
    window.addEventListener(type, (e) => {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
      document.body.classList.add('dragging');
    });
  }
  window.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) document.body.classList.remove('dragging');
  });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    addFiles(e.dataTransfer?.files ?? []);
  });
  $('clear').addEventListener('click', clearAll);
  $('layout').addEventListener('change', chooseLayout);
  $('convert').addEventListener('click', convert);
  $('report').addEventListener('click', downloadReport);

  const source = new Blob([$('worker-source').textContent], { type: 'text/javascript' });
  const starting = new Worker(URL.createObjectURL(source));
  starting.onmessage = ({ data }) => {
    if (data.type === 'ready') {
      worker = starting;
      sizeLimit = data.texts.sizeLimit;
      fillLayouts(data.texts.usage);
      $('files').disabled = false;
      say('Ready: choose weather files.');
      refresh();
      document.body.dataset.ready = 'true';
    } else if (data.type === 'inspected') inspected(data);
    else if (data.type === 'converted') converted(data);
    else if (data.type === 'done') done(data);
  };
  refresh();
}

setUp();
