// A worker of the page: it owns an instance of kelbar's core and does the work on bytes, so that the
// page only draws. Messages in: inspect, convert or report {job, items, ...}, cancel {job}. Messages out:
// ready {texts}, then one {job, index, result, last} per item, last marking the end of a message's
// items; failed {message} when its work threw. Blobs and output bytes go both ways without copying.
import { archiveEntries, damagedEntry, entryHeaders, isArchive, nameRefusal, nestedRefusal, shown, zipEntry } from './archive.js';
import { isSystemFile } from './systemfiles.js';
import { loadCore } from './core.js';
import { giveBack } from './memory.js';
import { fileKind } from './kinds.js';

let core, sizeLimit;
const cancelled = new Set();
const ready = (async () => {
  // The WebAssembly comes gzipped in the page, which keeps the page small.
  const packed = Uint8Array.from(atob(kelbarWasm), (c) => c.charCodeAt(0));  // eslint-disable-line no-undef
  const wasm = await new Response(new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
  core = await loadCore(new Uint8Array(wasm));
  const texts = core.texts();
  sizeLimit = texts.sizeLimit;
  postMessage({ type: 'ready', texts });
})();

// A file as the list needs it; bytes is null for a file too large to be read, core.entry for the
// archive's entry in the core.
function inspected(name, size, bytes) {
  if (!bytes) return { name, size, inspection: core.tooLarge(size) };
  const inspection = core.inspect(bytes);
  // kelbar-inspect's report on the file under its own name, not the core's name for it.
  const coreName = 'IN.WTH';  // memoryInputName in src/units/memory_file_system.h
  if (inspection.report?.startsWith(coreName + ':')) inspection.report = name + inspection.report.slice(coreName.length);
  const kind = inspection.leadMatch ? null : fileKind(bytes === core.entry ? core.entryBytes() : bytes);
  return { name, size, inspection, kind, crc: core.crc32(bytes) };
}

// The files of an archive, each inspected as it is read and kept as a slice of the archive: its
// bytes leave this worker's memory as soon as it is judged. The files that macOS and Windows make
// for their own use are left out and counted; a damaged archive comes first as a file of its own,
// saying how many of its files could be read. Progress goes to the page as the archive is read; a
// cancel takes effect at the next entry.
async function archiveFiles(name, blob, part, parts, job, index) {
  const files = [], left = new Map();  // left: kind -> paths of the entries left out as a whole (leftOutKind)
  const leave = (kind, path) => (left.get(kind) ?? left.set(kind, []).get(kind)).push(path);
  let leftOut = 0;
  const progress = (fraction) => postMessage({ type: 'progress', job, index, fraction });
  for await (const entry of archiveEntries(blob, sizeLimit, part, parts, progress)) {
    if (cancelled.has(job)) break;
    const listed = { name: entry.path, archive: name, ...(entry.storedAs ? { storedAs: entry.storedAs } : {}) };
    if (entry.damaged !== undefined) files.unshift({ name, size: blob.size, archiveDamage: { read: files.length } });
    else if (isSystemFile(entry.path)) ++leftOut;
    else if (entry.leftOut) leave(entry.leftOut, entry.path);
    else if (entry.refusal) files.push({ ...listed, size: 0, refusal: entry.refusal });
    else {
      const file = archiveFile(entry, listed);
      const kind = file.refusal === nestedRefusal(entry.path) ? 'nested' : file.inspection?.verdict?.state === 'notWeather' ? 'notWeather' : '';
      if (kind) leave(kind, file.name);
      else files.push(file);
    }
  }
  return { files, leftOut, left: [...left] };
}

// An entry is unpacked in the core, and inspected and checked there.
function archiveFile(entry, listed) {
  if (!core.takeEntry(entry.bytes, entry.method, entry.size)) return { ...listed, size: 0, refusal: damagedEntry(entry.path) };
  const file = { ...inspected(entry.path, entry.size, core.entry), ...listed, storedAt: entry.storedAt, packed: entry.packed, method: entry.method };
  // An archive under another name is still an archive inside the archive.
  if (isArchive(core.entryBytes())) return { ...listed, size: 0, refusal: nestedRefusal(entry.path) };
  if (file.crc !== entry.crc) return { ...listed, size: 0, refusal: damagedEntry(entry.path) };
  return file;
}

// [file]: one file, or the files of an archive. An archive by its name comes as its Blob (blob),
// with the share of its entries to read here (part of parts); any other file as its bytes. A file
// named as an archive that is none is judged as the file it is, by its start.
async function inspect({ name, size, bytes: buffer, blob, unreadable, part = 0, parts = 1, index }, { job }) {
  if (unreadable) return { files: [{ name, size, inspection: { unreadable: true } }] };
  if (nameRefusal(name)) return { files: [{ name: shown(name), size: 0, refusal: nameRefusal(name) }] };
  if (!buffer && !blob) return { files: [inspected(name, size, null)] };
  const bytes = buffer ? new Uint8Array(buffer) : null;
  if (bytes && fileKind(bytes) !== 'zip') return { files: [inspected(name, size, size > sizeLimit ? null : bytes)] };
  try {
    const start = bytes ?? new Uint8Array(await blob.slice(0, 4096).arrayBuffer());
    if (fileKind(start) === 'zip') return await archiveFiles(name, blob ?? new Blob([bytes]), part, parts, job, index);
    if (part > 0) return { files: [] };
    return { files: [{ name, size, inspection: core.inspect(start), kind: fileKind(start), crc: core.crc32(start) }] };
  } catch {
    return { files: part > 0 ? [] : [{ name, size, inspection: { unreadable: true } }] };
  }
}

// The file's outcome for the download from kelbar's core: converted and checked, kept as it is
// when it is already in the layout, or why not; its entry in the output archive when offered.
// An archive's entry comes as its archive's Blob and where its stored bytes lie in it, read here
// with its neighbours (stored); any other file as its bytes.
async function convert({ bytes, blob, name, method, size, unreadable }, { to, form = 'blob' }, stored) {
  if (unreadable || (!bytes && !blob)) return { unreadable: true, offered: false, ran: false, zipped: null };
  let input = bytes && new Uint8Array(bytes);
  try {
    if (stored && !core.takeEntry(await storedBytes(stored), method ?? 0, size)) throw new Error('damaged');
  } catch {
    return { unreadable: true, offered: false, ran: false, zipped: null };
  } finally {
    if (stored && --stored.run.left === 0) stored.run.buffer?.then(giveBack, () => {});
  }
  const r = core.outcome(stored ? core.entry : input, to, name);
  // The output leaves the core's memory at once, as the Blob of its zip entry; or as its entry's
  // bytes, for the page to write at once without the browser's storage of Blobs; or only its facts
  // (form), where the page holds no outputs.
  const zipped = !r.offered ? null : form === 'blob' ? zipEntry(name, r.output, r.crc32) : entryBytes(name, r.output, r.crc32, form === 'bytes');
  delete r.output;
  return { ...r, entry: zipped?.blob ?? null, zipped: zipped?.fields ?? null };
}

// An output's zip entry's fields, and with them (withBytes) the entry's bytes (its local header and
// the output), copied out of the core's memory.
function entryBytes(name, output, crc, withBytes) {
  const { head, fields } = entryHeaders(name, output.length, crc);
  if (!withBytes) return { blob: null, fields };
  const bytes = new Uint8Array(head.length + output.length);
  bytes.set(head);
  bytes.set(output, head.length);
  return { blob: bytes, fields };
}

// The archive entries of a message that follow each other in one archive, as runs read in one
// piece: { blob, from, end, left: entries still to take their bytes, buffer }. The browser keeps each
// slice of an archive until the collector runs, a few kilobytes for every entry of a batch, so a
// run takes one slice rather than one for each entry. A gap of a few local headers is read with the
// run; a wider one, or a run past 8 MB, starts another. Item -> { run, at, length } of its bytes.
function storedRuns(items) {
  const runs = new Map();
  let run = null;
  for (const item of items) {
    if (item.storedAt === undefined || !item.blob) continue;
    const end = item.storedAt + item.packed;
    if (run?.blob === item.blob && item.storedAt >= run.end && item.storedAt - run.end <= 1 << 16 && end - run.from <= 8 << 20) {
      run.end = end;
      ++run.left;
    } else run = { blob: item.blob, from: item.storedAt, end, left: 1, buffer: null };
    runs.set(item, { run, at: item.storedAt, length: item.packed });
  }
  return runs;
}

// An entry's stored bytes, from its run read whole. Read through a stream into memory kept for them,
// Chromium's reads now and then never end, and the batch would wait for good; the run's memory is
// given back once its last entry has been copied into the core.
async function storedBytes({ run, at, length }) {
  run.buffer ??= run.blob.slice(run.from, run.end).arrayBuffer();
  return new Uint8Array(await run.buffer, at - run.from, length);
}

// A row of the CSV report, as the core writes it.
const report = (row) => core.reportLine(row);

const work = { inspect, convert, report };

// A test's switch: this worker fails at its next message of a kind, as a worker may whose work
// throws where nothing catches it ('throw'), that throws in its work ('reject') or that dies or
// never answers ('stop').
let fault = null;
const failAt = ({ type }) => {
  if (fault?.at !== type) return false;
  if (fault.how === 'throw') throw new Error('made to fail');
  if (fault.how === 'stop') close();
  return fault.how === 'stop';
};

// One message at a time, in the order they came; a cancel takes effect at the next file. Work that
// throws leaves this worker's core in a state nothing vouches for: the page is told, and lets this
// worker go.
let queue = ready;
onmessage = ({ data }) => {
  if (data.type === 'cancel') {
    cancelled.add(data.job);
    return;
  }
  if (data.type === 'fault') {
    fault = data;
    return;
  }
  if (failAt(data)) return;
  queue = queue.then(async () => {
    if (fault?.at === data.type && fault.how === 'reject') throw new Error('made to fail in its work');
    const runs = data.type === 'convert' ? storedRuns(data.items) : new Map();
    for (const [n, item] of data.items.entries()) {
      if (cancelled.has(data.job)) return;
      const result = await work[data.type](item, data, runs.get(item));
      // A file's bytes are done with once its result is made; none of it refers to them.
      if (item.bytes) giveBack(item.bytes);
      postMessage({ job: data.job, index: item.index, result, last: n === data.items.length - 1 });
    }
  }).catch((error) => {
    postMessage({ type: 'failed', message: String(error?.message ?? error) });
    queue = new Promise(() => {});
  });
};
