// The page: files in, kelbar's verdicts and converted files out. The workers do the work on bytes;
// this moves files to them, keeps one record per file and draws.
import { Results } from './conversion.js';
import { layoutBuilds, layoutLabel, layoutNames, plural, sizeText } from './names.js';
import { csvReport, reportRow } from './report.js';
import { Selection, droppedFiles } from './selection.js';
import { isSystemFile } from './systemfiles.js';
import { convertBlocked, pageBadges, summaryText, unreadableSentence, verdictOf } from './verdicts.js';
import { RowView } from './view.js';
import { WorkerPool } from './pool.js';
import { keepFocusClear, spacePresses } from './keyboard.js';

const $ = (id) => document.getElementById(id);
const selection = new Selection();
const storageKey = 'kelbar-layout';
let pool = null, builds = {}, reportHeader = '';
let to = null;
// While files are being read: { total, done, added: [ids], duplicates: [names], leftOut, cancels,
// weights: id -> bytes, read: id -> fraction read, archives }.
let adding = null;
let results = null;  // the Results for the layout chosen, once Convert has been pressed
let refreshQueued = false;

const view = new RowView($('files-table').tBodies[0], removeFile);

// The record of each file: its verdict for the chosen layout and, after Convert, its outcome.
function records() {
  return selection.files.map((file) => {
    const before = verdictOf(file, to);
    const run = results?.outcomes.get(file.id) ?? null;
    const verdict = run?.unreadable ? { ...before, state: 'failed', badge: pageBadges.failed, sentence: unreadableSentence } : run?.verdict ?? before;
    return { file, before, verdict, run, outputName: run?.offered ? run.zipped.path : '', key: `${verdict.state}|${verdict.sentence}|${run?.ran ? 1 : 0}` };
  });
}

// Draws the page from the records; message, when given, goes into the status line in the same
// step, so that the status line and the tally never disagree.
function refresh(message) {
  refreshQueued = false;
  const list = records();
  view.show(list);
  const count = list.length;
  $('list').hidden = count === 0;
  $('clear').hidden = count === 0;
  $('report').hidden = count === 0;
  $('tally').textContent = count ? `${plural(count, 'file')}: ${summaryText(list.map((r) => r.verdict))}` : '';
  const pending = results ? list.filter((r) => results.pending(r)) : list;
  const blocked = convertBlocked(pending.map((r) => r.before), to, results?.done ?? false);
  const busy = adding !== null || (results?.running ?? false) || Boolean(results?.remaking);
  $('convert').disabled = blocked !== '' || busy || !pool;
  document.body.dataset.busy = String(busy);
  $('cancel').hidden = !results?.running && !adding && !results?.remaking;
  const ready = pending.filter((r) => r.before.state === 'ready').length, same = pending.filter((r) => r.before.state === 'already').length;
  const work = [ready ? `${plural(ready, results?.done ? 'new file' : 'file')} will be converted to layout ${to}` : '',
    same ? `${plural(same, results?.done ? 'new file' : 'file')} already in it put in the download as ${same === 1 ? 'it is' : 'they are'}` : ''].filter(Boolean).join(', and ');
  let reason = '';
  if (!busy && blocked && !results?.done) reason = blocked;
  else if (!busy && !blocked) reason = `${work[0].toUpperCase()}${work.slice(1)}.${results?.done ? ' What is done stays in the download.' : ''}`;
  $('reason').textContent = reason;
  if (message !== undefined) $('status').textContent = message;
}

// While a batch runs, the list is drawn a few times a second rather than at every file.
let lastRefresh = 0;
function scheduleRefresh() {
  if (refreshQueued) return;
  refreshQueued = true;
  const wait = Math.max(0, lastRefresh + 250 - performance.now());
  setTimeout(() => requestAnimationFrame(() => {
    lastRefresh = performance.now();
    if (refreshQueued) refresh();
  }), wait);
}

// Progress of a batch, in numbers beside the bar and in the bar's value text, shown only when it
// takes longer than a moment.
let progressTimer = null;
function progress(done, total, verb, text = `${verb} ${done.toLocaleString('en')} of ${plural(total, 'file')}`) {
  const line = $('progress-line'), bar = $('progress');
  if (done >= total) {
    clearTimeout(progressTimer);
    progressTimer = null;
    line.hidden = true;
    return;
  }
  bar.setAttribute('aria-label', `${verb} files`);
  bar.setAttribute('aria-valuenow', String(Math.round((100 * done) / total)));
  bar.setAttribute('aria-valuetext', text);
  bar.firstElementChild.style.width = `${(100 * done) / total}%`;
  $('progress-text').textContent = text;
  if (line.hidden && !progressTimer) progressTimer = setTimeout(() => (line.hidden = false), 250);
}

// The download of what is done, made again from the results whenever the list changes. Once its
// outputs were let go (after a download was saved), the link stays and makes them again when pressed.
function offerDownload({ focus = false } = {}) {
  const link = $('download');
  if (results?.url) URL.revokeObjectURL(results.url);
  const offer = results && !results.running ? results.download(records()) : null;
  if (results) results.url = null;
  if (!offer) {
    link.hidden = true;
    link.removeAttribute('href');
    link.replaceChildren();
    if (results) results.saved = true;
    return null;
  }
  results.url = offer.blob ? URL.createObjectURL(offer.blob) : null;
  results.saved = false;
  link.href = results.url ?? '#';
  link.download = offer.name;
  // On a phone the label is short: the name is in the file saved.
  link.replaceChildren('Download ', Object.assign(document.createElement('span'), { className: 'long', textContent: `${offer.name} ` }),
    `(${sizeText(offer.size)})`);
  link.hidden = false;
  if (focus) link.focus();
  return offer;
}

// A download saved: the browser took the file from the link when it was followed, so a moment later
// the page lets go of the link and of the outputs' Blobs, which the browser holds in its memory
// otherwise for as long as the page lives (the browser keeps what it still reads for the file).
function saved() {
  if (!results?.url) return;
  results.saved = true;
  const { url } = results;
  setTimeout(() => {
    if (results?.url !== url) return;
    URL.revokeObjectURL(url);
    results.url = null;
    results.release();
    $('download').href = '#';
  }, 1000);
}

// Download pressed after its outputs were let go: they are made again from the files, checked
// against the ones made first, and the download then saved as the press asked.
function remake() {
  if (!results || results.running || results.remaking) return;
  const mine = results, items = mine.remakeItems(mine.download(records()).missing);
  let same = true, taken = 0;
  const finish = () => {
    mine.remaking = null;
    if (mine !== results) return;
    progress(1, 1);
    const offer = offerDownload({ focus: true });
    if (!same) refresh('The download could not be made again: a file is not what it was when it was converted. Choose the layout again and convert anew.');
    else if (offer?.blob) {
      refresh(`The download is made again: ${plural(offer.count, 'file')}.`);
      $('download').click();
    } else refresh();
  };
  mine.remaking = pool.run('convert', items, { to }, (item, run) => {
    same &&= mine.retake(item, run);
    progress(++taken, items.length, 'Converting again');
  }, finish);
  refresh(`Making the download again from ${plural(items.length, 'file')}…`);
}

// A change of layout: what was converted for another one no longer holds.
function clearResults() {
  if (!results) return;
  results.remaking?.();
  if (results.running) results.cancelBatch();
  results.cancel();
  if (results.url) URL.revokeObjectURL(results.url);
  results = null;
  offerDownload();
  progress(1, 1);
}

// files: Files, or { blob, name, unreadable } for the files of a dropped folder.
function addFiles(list) {
  const all = [...list].map((f) => (f instanceof Blob ? { blob: f, name: f.webkitRelativePath || f.name } : f));
  const files = all.filter((f) => !isSystemFile(f.name));
  if (all.length === 0 || !pool) return;
  adding ??= { total: 0, done: 0, added: [], duplicates: [], leftOut: 0, cancels: [], weights: new Map(), read: new Map(), archives: false };
  adding.leftOut += all.length - files.length;
  // A zip archive may hold many weather files: every worker reads a share of it, a piece at a time,
  // its shares one after another in the list; each counts as its share of one file. All the
  // shares' files carry the archive's id, so that the download can tell one archive from another.
  const parts = pool.size;
  const items = files.flatMap(({ blob, name, unreadable }) => {
    const file = { id: selection.newId(), name, blob, unreadable };
    if (!/\.zip$/i.test(name) || unreadable) return [file];
    return Array.from({ length: parts }, (_, part) => ({ ...file, id: part ? selection.newId() : file.id, asBlob: true, part, parts, archiveId: file.id }));
  });
  for (const item of items) adding.weights.set(item.id, item.blob.size / (item.parts ?? 1));
  adding.total += files.length;
  const archives = items.length > files.length;
  adding.archives ||= archives;
  adding.cancels.push(pool.run('inspect', items, {}, inspected, () => {}, archives ? 1 : 6, (item, fraction) => {
    if (!adding?.weights.has(item.id)) return;
    adding.read.set(item.id, fraction);
    readingProgress();
  }));
  if (files.length === 0) inspected(null, { files: [] });
  else refresh(`Reading ${plural(adding.total, 'file')}…`);
}

// How far reading is: in files, or in bytes once an archive is among them, whose files are found
// as it is read.
function readingProgress() {
  if (!adding.archives) {
    progress(Math.floor(adding.done + 1e-9), adding.total, 'Reading');
    return;
  }
  let done = 0, total = 0;
  for (const [id, weight] of adding.weights) {
    done += weight * (adding.read.get(id) ?? 0);
    total += weight;
  }
  if (done < total) progress(done, total, 'Reading', `Reading ${sizeText(Math.round(done))} of ${sizeText(Math.round(total))}`);
}

function inspected(item, { files, leftOut = 0 }) {
  if (item) {
    for (const [n, found] of files.entries()) {
      const file = { ...found, id: n === 0 ? item.id : selection.newId(), blob: found.blob ?? item.blob, archiveId: found.archive ? item.archiveId : undefined };
      if (selection.add(file)) adding.added.push(file.id);
      else adding.duplicates.push(file.name);
    }
    adding.leftOut += leftOut;
    adding.done += 1 / (item.parts ?? 1);
    adding.read.set(item.id, 1);
    readingProgress();
  }
  if (adding.done < adding.total - 1e-9) {
    scheduleRefresh();
    return;
  }
  const { added, duplicates, leftOut: left } = adding;
  adding = null;
  progress(1, 1);
  const again = duplicates.length
    ? ` ${duplicates.length === 1 ? `${duplicates[0]} is` : `${plural(duplicates.length, 'file')} are`} already in the list and ${duplicates.length === 1 ? 'was' : 'were'} not added again.`
    : '';
  const system = left ? ` ${plural(left, 'file')} that macOS or Windows made for ${left === 1 ? 'its' : 'their'} own use (such as .DS_Store, ._ files, __MACOSX, Thumbs.db, desktop.ini) ${left === 1 ? 'was' : 'were'} left out.` : '';
  const stay = results?.done && added.length ? ' Convert does what is new; what is done stays in the download.' : '';
  refresh(`${plural(added.length, 'file')} added.${again}${system}${stay}`);
}

// Reading cancelled: nothing of it stays in the list.
function cancelReading() {
  for (const cancel of adding.cancels) cancel();
  for (const id of adding.added) selection.remove(id);
  adding = null;
  progress(1, 1);
  refresh('Reading cancelled: nothing was added.');
  $('files').focus();
}

function removeFile(id) {
  const row = view.rowOf(id);
  const next = view.removeButtonOf(row?.nextElementSibling) ?? view.removeButtonOf(row?.previousElementSibling);
  const file = selection.remove(id);
  if (!file) return;
  const had = results?.done;
  results?.forget(id);
  const offer = results ? offerDownload() : null;
  const left = !had ? '' : offer ? ` The download now holds ${plural(offer.count, 'file')}.` : ' Nothing is left to download.';
  if (results && !results.done && !results.running) results = null;
  refresh(`Removed ${file.name}.${left}`);
  // Focus goes to the neighbour's Remove button, or back to the start when the list is empty.
  (next ?? $('files')).focus();
}

// Whether what is converted would be lost unasked: a batch running, or one finished whose download
// was not saved. Leaving the page asks then, and so do Clear all and another layout.
const wouldLose = () => Boolean(results?.running || (!$('download').hidden && !results?.saved));

function mayDrop(action) {
  if (!wouldLose()) return true;
  const what = results.running ? 'The conversion is still running' : 'The converted files have not been downloaded yet';
  return window.confirm(`${what}. ${action} drops them. Go on?`);
}

function clearAll() {
  if (!mayDrop('Clearing the list')) return;
  clearResults();
  // Files still being read would fill the list again.
  for (const cancel of adding?.cancels ?? []) cancel();
  adding = null;
  progress(1, 1);
  selection.clear();
  refresh('The list is empty.');
  $('files').focus();
}

// Each layout with the builds that read it, in kelbar's words, from the start: someone who knows
// their build by name finds its layout without trying each one. The one chosen is marked.
function showBuilds() {
  $('builds').replaceChildren(...Object.entries(builds).map(([number, own]) => {
    const item = document.createElement('li');
    item.classList.toggle('chosen', Number(number) === to);
    item.append(Object.assign(document.createElement('span'), { className: 'which', textContent: layoutLabel(number) }),
      `: ${own.join(', or ')}`, Number(number) === to ? Object.assign(document.createElement('span'), { className: 'visually-hidden', textContent: ' (chosen)' }) : '');
    return item;
  }));
}

function chooseLayout() {
  const chosen = Number($('layout').value) || null;
  if (!mayDrop(chosen ? `Choosing layout ${chosen}` : 'Choosing no layout')) {
    $('layout').value = to ? String(to) : '';
    return;
  }
  to = chosen;
  try {
    if (to) localStorage.setItem(storageKey, String(to));
  } catch {}  // storage refused (a private window): the choice lasts for this visit only
  const had = results?.done || results?.running;
  clearResults();
  showBuilds();
  refresh(!had ? undefined : to ? `Layout ${to} chosen: what was converted for the other layout is gone.` : 'No layout chosen: what was converted is gone.');
}

function convert() {
  if ($('convert').disabled) return;
  results ??= new Results(to);
  const mine = results;
  const items = mine.start(records());
  offerDownload();  // none while the batch runs: the download is about to change
  mine.cancelBatch = pool.run('convert', items, { to }, (item, run) => converted(mine, item, run), () => done(mine));
  refresh(`Converting ${plural(items.length, 'file')}…`);
}

function converted(mine, item, run) {
  if (mine !== results) return;
  mine.take(item, run);
  progress(mine.run.taken, mine.run.ids.size, 'Converting');
  scheduleRefresh();
}

function done(mine) {
  if (mine !== results) return;
  mine.finish();
  progress(1, 1);
  const offer = offerDownload({ focus: true });
  refresh(summaryText(records().map((r) => r.verdict)) + (offer ? '' : '. Nothing passed its check, so there is nothing to download.'));
}

function cancel() {
  if (adding) {
    cancelReading();
    return;
  }
  if (results?.remaking) {
    results.remaking();
    results.remaking = null;
    progress(1, 1);
    refresh('Cancelled: nothing was downloaded. Download makes it again.');
    $('download').focus();
    return;
  }
  if (!results?.running) return;
  results.cancelBatch();
  results.cancel();
  const kept = results.done;
  if (!kept) results = null;
  progress(1, 1);
  offerDownload();
  refresh(kept ? 'Conversion cancelled: what was done before stays in the download.' : 'Conversion cancelled: nothing was converted.');
  $('convert').focus();
}

// The core writes each line, in a worker, all rows in one message.
function downloadReport() {
  const rows = records().map(reportRow), lines = [];
  pool.run('report', rows, {}, (row, line, n) => (lines[n] = line), () => saveReport(csvReport(reportHeader, lines)), rows.length);
}

function saveReport(csv) {
  const url = URL.createObjectURL(new Blob([csv], { type: 'text/csv' }));
  const a = Object.assign(document.createElement('a'), { href: url, download: 'kelbar-report.csv' });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function fillLayouts(usage) {
  const select = $('layout');
  builds = layoutBuilds(usage);
  for (const number of Object.keys(builds)) select.append(Object.assign(document.createElement('option'), { value: number, textContent: layoutLabel(number) }));
  let remembered = null;
  try {
    remembered = localStorage.getItem(storageKey);
  } catch {}
  if (remembered && select.querySelector(`option[value="${CSS.escape(remembered)}"]`)) select.value = remembered;
  to = Number(select.value) || null;
  showBuilds();
  select.disabled = false;
}

function setUp() {
  for (const id of ['files', 'folder']) {
    $(id).addEventListener('change', (e) => {
      if (e.target.files.length === 0 && pool) refresh('Nothing was added: the folder held no files.');
      addFiles(e.target.files);
      e.target.value = '';  // so that choosing the same file again is seen, and found a duplicate
    });
  }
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
      if (files.length === 0 && pool) refresh('Nothing was added: the drop held no files.');
      addFiles(files);
    });
  });
  // Leaving asks first while a batch runs, or while a finished download has not been taken.
  window.addEventListener('beforeunload', (e) => {
    if (adding || wouldLose()) e.preventDefault();
  });
  keepFocusClear(document.querySelector('.bar'));
  spacePresses($('download'));
  $('download').addEventListener('click', (e) => {
    if (results?.url) saved();
    else {
      e.preventDefault();
      remake();
    }
  });
  $('clear').addEventListener('click', clearAll);
  $('layout').addEventListener('change', chooseLayout);
  $('convert').addEventListener('click', convert);
  $('report').addEventListener('click', downloadReport);
  $('cancel').addEventListener('click', cancel);

  const source = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));
  const starting = new WorkerPool(source, Math.max(1, Math.min(4, (navigator.hardwareConcurrency ?? 2) - 1)), (texts) => {
    pool = starting;
    Object.assign(layoutNames, texts.layouts);
    Object.assign(pageBadges, texts.badges);
    reportHeader = texts.reportHeader;
    fillLayouts(texts.usage);
    $('files').disabled = false;
    $('folder').disabled = false;
    refresh('Ready: choose weather files.');
    document.body.dataset.ready = 'true';
  });
  refresh();
}

setUp();
