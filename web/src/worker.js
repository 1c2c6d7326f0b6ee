// A worker of the page: it owns an instance of kelbar's core and does the work on bytes, so that the
// page only draws. Messages in: inspect or convert {job, items, ...}, cancel {job}. Messages out:
// ready {texts}, then one {job, index, result, last} per item, last marking the end of a message's
// items. Blobs and output bytes go both ways without copying.
import { readArchive, zipEntry } from './archive.js';
import { loadCore } from './core.js';
import { fileKind } from './kinds.js';

let core, sizeLimit;
const cancelled = new Set();
const ready = (async () => {
  const wasm = Uint8Array.from(atob(kelbarWasm), (c) => c.charCodeAt(0));  // eslint-disable-line no-undef
  core = await loadCore(wasm);
  const texts = core.texts();
  sizeLimit = texts.sizeLimit;
  postMessage({ type: 'ready', texts });
})();

// A file as the list needs it; bytes is null for a file too large to be read.
function inspected(name, size, bytes) {
  if (!bytes) return { name, size, inspection: { tooLong: true } };
  const inspection = core.inspect(bytes);
  // kelbar-inspect's report on the file under its own name.
  if (inspection.report?.startsWith('IN.WTH:')) inspection.report = name + inspection.report.slice(6);
  const kind = inspection.leadMatch ? null : fileKind(bytes);
  return { name, size, inspection, kind, crc: core.crc32(bytes) };
}

// [file]: one file, or the files of an archive.
function inspect({ name, size, bytes: buffer, unreadable }) {
  if (unreadable) return { files: [{ name, size, inspection: { unreadable: true } }] };
  if (!buffer) return { files: [inspected(name, size, null)] };
  const bytes = new Uint8Array(buffer);
  if (fileKind(bytes) !== 'zip') return { files: [inspected(name, size, size > sizeLimit ? null : bytes)] };
  let entries;
  try {
    entries = readArchive(bytes, sizeLimit);
  } catch {
    // A damaged archive is named as a zip archive.
    return { files: [{ name, size, inspection: { leadBytes: '50 4B 03 04' }, kind: 'zip', crc: core.crc32(bytes) }] };
  }
  return {
    files: entries.map((entry) => entry.refusal
      ? { name: entry.path, size: 0, refusal: entry.refusal, archive: name }
      : { ...inspected(entry.path, entry.bytes.length, entry.bytes), blob: new Blob([entry.bytes]), archive: name }),
  };
}

// kelbar's run; its output is offered only when kelbar completed and the output, read again, is
// whole in the layout asked for with nothing after its 24th record.
function convert({ from, offer, bytes, outputName, unreadable }, { to }) {
  if (unreadable) return { status: null, unreadable, console: '', report: '', offered: false, checkText: '', zipped: null };
  const r = core.convert(new Uint8Array(bytes), from, to);
  const c = r.check;
  const offered = offer && r.status === 0 && c?.whole === to && !c.goesOn;
  const checkText = !c ? 'no output' : c.whole ? `layout ${c.whole}${c.goesOn ? ', with more bytes after the 24th record' : ''}` : `record ${c.failedRecord} fails`;
  const zipped = offered ? zipEntry(outputName, r.output, r.crc32) : null;
  return { status: r.status, console: r.console, report: r.report, offered, checkText, zipped };
}

const work = { inspect, convert };

// One message at a time, in the order they came; a cancel takes effect at the next file.
let queue = ready;
onmessage = ({ data }) => {
  if (data.type === 'cancel') {
    cancelled.add(data.job);
    return;
  }
  queue = queue.then(async () => {
    // The zip entries of a message's outputs go back as one Blob, with the message's last result.
    const entries = [];
    for (const [n, item] of data.items.entries()) {
      if (cancelled.has(data.job)) return;
      const result = work[data.type](item, data);
      const last = n === data.items.length - 1;
      if (result.zipped) {
        entries.push(result.zipped.entry);
        result.zipped = result.zipped.fields;
      }
      if (last && entries.length) result.entries = new Blob(entries);
      postMessage({ job: data.job, index: item.index, result, last });
    }
  });
};
