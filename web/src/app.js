// The page: files in, kelbar's verdicts and converted files out. The workers do the work on bytes;
// this keeps one record per file, draws the list and the bar from the records, and wires the parts
// that add files, convert them and offer the download.
import { Adding } from './adding.js';
import { Converting } from './converting.js';
import { Download } from './download.js';
import { LayoutChoice } from './layoutchoice.js';
import { layoutNames, plural } from './names.js';
import { ProgressLine } from './progress.js';
import { Selection } from './selection.js';
import { convertReason, removedSentence } from './sentences.js';
import { convertBlocked, pageBadges, summaryText, unreadableSentence, verdictOf } from './verdicts.js';
import { RowView } from './view.js';
import { WorkerPool } from './pool.js';
import { keepFocusClear } from './keyboard.js';

const $ = (id) => document.getElementById(id);

// What every part of the page shares: the list, the workers once they are ready, the layout chosen,
// the results for it once Convert has been pressed, and the drawing.
const page = {
  selection: new Selection(),
  pool: null,
  to: null,
  results: null,
  reportHeader: '',  // the CSV report's first line, from the core
  progress: new ProgressLine($('progress-line'), $('progress'), $('progress-text')),
  records,
  refresh,
  scheduleRefresh,
};

const view = new RowView($('files-table').tBodies[0], removeFile);
const download = new Download(page, $('download'));
const converting = new Converting(page, $('convert'), download);
const adding = new Adding(page, $('files'));
const layouts = new LayoutChoice(page, $('layout'), $('builds'), converting, download);

// The record of each file: its verdict for the chosen layout and, after Convert, its outcome.
function records() {
  const { results } = page;
  return page.selection.files.map((file) => {
    const before = verdictOf(file, page.to);
    const outcome = results?.outcomes.get(file.id) ?? null;
    const failed = outcome?.unreadable ? unreadableSentence : outcome?.lost;
    const verdict = failed ? { ...before, state: 'failed', badge: pageBadges.failed, sentence: failed } : outcome?.verdict ?? before;
    return { file, before, verdict, outcome, outputName: outcome?.offered ? outcome.zipped.path : '', key: `${verdict.state}|${verdict.sentence}|${outcome?.ran ? 1 : 0}` };
  });
}

// Draws the page from the records; message, when given, goes into the status line in the same
// step, so that the status line and the tally never disagree.
let refreshQueued = false;
function refresh(message) {
  refreshQueued = false;
  const { results, to } = page;
  const list = records();
  view.show(list);
  const count = list.length;
  $('list').hidden = count === 0;
  $('clear').hidden = count === 0;
  $('report').hidden = count === 0;
  const files = list.reduce((n, r) => n + (r.verdict.count ?? 1), 0);  // a row of an archive's entries left out counts them all
  // While files are read, the tally (on a phone's first screen, under the choosers) says so.
  if (message !== undefined) $('status').textContent = message;
  const summary = summaryText(list.map((r) => r.verdict));
  // The summary stands once: not in the tally while the status line says it.
  if (adding.busy) $('tally').textContent = `${adding.words}${count ? ` ${plural(files, 'file')} so far.` : ''}`;
  else if (!count) $('tally').textContent = '';
  else $('tally').textContent = $('status').textContent.startsWith(summary) ? `${plural(files, 'file')} in the list` : `${plural(files, 'file')}: ${summary}`;
  const pending = results ? list.filter((r) => results.pending(r)) : list;
  const anyDone = results?.done ?? false;
  const blocked = convertBlocked(pending.map((r) => r.before), to, anyDone);
  const busy = adding.busy || (results?.running ?? false) || download.remaking;
  $('convert').disabled = blocked !== '' || busy || !page.pool;
  document.body.dataset.busy = String(busy);
  $('cancel').hidden = !busy;
  const ready = pending.filter((r) => r.before.state === 'ready').length, same = pending.filter((r) => r.before.state === 'already').length;
  $('reason').textContent = convertReason({ busy, blocked, anyDone, ready, same, to });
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

function removeFile(id) {
  const row = view.rowOf(id);
  const next = view.removeButtonOf(row?.nextElementSibling) ?? view.removeButtonOf(row?.previousElementSibling);
  const file = page.selection.remove(id);
  if (!file) return;
  const { results } = page;
  const had = results?.done;
  results?.forget(id);
  const offer = results ? download.offer() : null;
  // Results with nothing done and no batch running hold nothing worth keeping.
  if (results && !results.done && !results.running) page.results = null;
  refresh(removedSentence(file.name, had, offer?.count ?? null));
  // Focus goes to the neighbour's Remove button, or back to the start when the list is empty.
  (next ?? $('files')).focus();
}

function clearAll() {
  if (!download.mayDrop('Clearing the list')) return;
  converting.clearResults();
  adding.stop();  // files still being read would fill the list again
  page.progress.hide();
  page.selection.clear();
  refresh('The list is empty.');
  $('files').focus();
}

// One Cancel for whatever runs: reading, making the download again, or converting.
function cancel() {
  if (adding.busy) adding.cancel();
  else if (download.remaking) download.cancelRemaking();
  else converting.cancel();
}

function setUp() {
  adding.listen([$('files'), $('folder')]);
  layouts.listen();
  download.listen();
  // Leaving asks first while files are read or a batch runs, or while a finished download has not
  // been taken.
  window.addEventListener('beforeunload', (e) => {
    if (adding.busy || download.wouldLose()) e.preventDefault();
  });
  keepFocusClear(document.querySelector('.bar'));
  $('clear').addEventListener('click', clearAll);
  $('convert').addEventListener('click', () => converting.convert());
  $('report').addEventListener('click', () => download.saveReport());
  $('cancel').addEventListener('click', cancel);

  const source = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));
  const starting = new WorkerPool(source, Math.max(1, Math.min(4, (navigator.hardwareConcurrency ?? 2) - 1)), (texts) => {
    page.pool = starting;
    Object.assign(layoutNames, texts.layouts);
    Object.assign(pageBadges, texts.badges);
    page.reportHeader = texts.reportHeader;
    layouts.fill(texts.usage);
    $('files').disabled = false;
    $('folder').disabled = false;
    refresh('Ready: choose weather files.');
    document.body.dataset.ready = 'true';
  });
  refresh();
}

setUp();
