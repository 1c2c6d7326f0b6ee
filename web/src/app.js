// The page: files in, kelbar's verdicts and converted files out. The workers do the work on bytes;
// this moves files to them, keeps one record per file and draws.
import { Conversion } from './conversion.js';
import { layoutBuilds, layoutNames, plural, sizeText } from './names.js';
import { csvReport } from './report.js';
import { Selection, droppedFiles } from './selection.js';
import { convertBlocked, outcomeOf, summaryText, verdictOf } from './verdicts.js';
import { RowView } from './view.js';
import { WorkerPool } from './pool.js';

const $ = (id) => document.getElementById(id);
const selection = new Selection();
const storageKey = 'kelbar-layout';
let pool = null, sizeLimit = Infinity;
let to = null;
let adding = null;   // { total, done, added, duplicates: [names], cancels } while files are being read
let results = null;  // the Conversion after Convert, with its url and cancel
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
  // After Convert the summary beside the button tells the rest.
  $('tally').textContent = !count ? '' : results ? plural(count, 'file') : `${plural(count, 'file')}: ${summaryText(verdicts, to)}`;
  const blocked = convertBlocked(list.map((r) => r.before), to);
  const busy = adding !== null || (results !== null && !results.done);
  $('convert').disabled = blocked !== '' || busy || !pool;
  document.body.dataset.busy = String(busy);
  $('cancel').hidden = !(results && !results.done);
  const ready = list.filter((r) => r.before.state === 'ready').length;
  $('reason').textContent = busy || results ? '' : blocked || `${plural(ready, 'file')} will be converted to layout ${to}.`;
}

// While a batch runs, the list is drawn a few times a second rather than at every file.
let lastRefresh = 0;
function scheduleRefresh() {
  if (refreshQueued) return;
  refreshQueued = true;
  const wait = Math.max(0, lastRefresh + 250 - performance.now());
  setTimeout(() => requestAnimationFrame(() => {
    lastRefresh = performance.now();
    refresh();
  }), wait);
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
  results.cancel();
  if (results.url) URL.revokeObjectURL(results.url);
  results = null;
  say('');  // the earlier summary no longer holds; the caller says what happened, if anything
  const download = $('download');
  download.hidden = true;
  download.removeAttribute('href');
  download.textContent = '';
  progress(1, 1);
}

// files: Files, or { blob, name, unreadable } for the files of a dropped folder.
function addFiles(list) {
  const files = [...list].map((f) => (f instanceof Blob ? { blob: f, name: f.webkitRelativePath || f.name } : f));
  if (files.length === 0 || !pool) return;
  clearResults();
  if (!adding) adding = { total: 0, done: 0, added: 0, duplicates: [], cancels: [] };
  // A zip archive may hold many weather files: it is read up to 1 GiB.
  const items = files.map(({ blob, name, unreadable }) =>
    ({ id: selection.newId(), name, blob, unreadable, readLimit: /\.zip$/i.test(name) ? 2 ** 30 : undefined }));
  adding.total += items.length;
  adding.cancels.push(pool.run('inspect', items, {}, inspected, () => {}));
  say(`Reading ${plural(adding.total, 'file')}…`);
  refresh();
}

function inspected({ id, blob }, { files }) {
  for (const [n, found] of files.entries()) {
    const file = { ...found, id: n === 0 ? id : selection.newId(), blob: found.blob ?? blob };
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
  // Files still being read would fill the list again.
  for (const cancel of adding?.cancels ?? []) cancel();
  adding = null;
  progress(1, 1);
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
  const mine = new Conversion(records(), to);
  mine.cancel = pool.run('convert', mine.ordered, { to }, (item, run) => converted(mine, item, run), () => done(mine));
  results = mine;
  say(`Converting ${plural(mine.ready, 'file')}…`);
  refresh();
}

function converted(mine, item, run) {
  if (mine !== results) return;
  mine.take(item, run);
  progress(mine.outcomes.size, mine.items.size, 'Converting');
  scheduleRefresh();
}

function done(mine) {
  if (mine !== results) return;
  const offer = mine.finish();
  progress(1, 1);
  refresh();
  const download = $('download');
  if (offer) {
    mine.url = URL.createObjectURL(offer.blob);
    download.href = mine.url;
    download.download = offer.name;
    download.textContent = `Download ${offer.name} (${sizeText(offer.blob.size)})`;
    download.hidden = false;
    download.focus();
  }
  say(summaryText(records().map((r) => r.verdict), to));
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
    droppedFiles(e.dataTransfer).then((files) => {
      if (files.length === 0 && pool) say('Nothing was added: the drop held no files.');
      addFiles(files);
    });
  });
  $('clear').addEventListener('click', clearAll);
  $('layout').addEventListener('change', chooseLayout);
  $('convert').addEventListener('click', convert);
  $('report').addEventListener('click', downloadReport);
  $('cancel').addEventListener('click', () => {
    clearResults();
    say('Conversion cancelled: nothing was converted.');
    refresh();
    $('convert').focus();
  });

  const source = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));
  const starting = new WorkerPool(source, Math.max(1, Math.min(4, (navigator.hardwareConcurrency ?? 2) - 1)), (texts) => {
    pool = starting;
    sizeLimit = texts.sizeLimit;
    Object.assign(layoutNames, texts.layouts);
    fillLayouts(texts.usage);
    $('files').disabled = false;
    say('Ready: choose weather files.');
    refresh();
    document.body.dataset.ready = 'true';
  });
  refresh();
}

setUp();
