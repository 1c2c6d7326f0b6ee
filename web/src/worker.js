// The page's worker: it owns kelbar's core and does all work on bytes, so the page only draws.
// Messages in: inspect {items: [{id, name, blob}]}, convert {run, to, zipName, items: [{id, blob,
// from, outputName, offer}]}, cancel {run}. Messages out: ready {texts}, inspected {id, files},
// converted {run, id, ...}, done {run, blob, name}. Blobs go both ways without copying their bytes.
import { readArchive, ZipWriter } from './archive.js';
import { loadCore } from './core.js';
import { fileKind } from './kinds.js';

let core, sizeLimit, cancelled = -1;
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
  const kind = inspection.leadMatch ? null : fileKind(bytes);
  return { name, size, inspection, kind, crc: core.crc32(bytes) };
}

async function inspect({ id, name, blob }) {
  if (blob.size > sizeLimit) return [inspected(name, blob.size, null)];
  const bytes = new Uint8Array(await blob.arrayBuffer());
  if (fileKind(bytes) !== 'zip' || core.inspect(bytes).leadMatch) return [inspected(name, blob.size, bytes)];
  let entries;
  try {
    entries = readArchive(bytes, sizeLimit);
  } catch {
    return [inspected(name, blob.size, bytes)];  // a damaged archive is named as a zip archive
  }
  return entries.map((entry) => entry.refusal
    ? { name: entry.path, size: 0, refusal: entry.refusal, archive: name }
    : { ...inspected(entry.path, entry.bytes.length, entry.bytes), blob: new Blob([entry.bytes]), archive: name });
}

async function convert({ run, to, zipName, items }) {
  let zip = null, single = null;
  for (const { id, blob, from, outputName, offer } of items) {
    if (cancelled >= run) return;
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const r = core.convert(bytes, from, to);
    // Offered only when kelbar completed and the output is, read again, whole in the layout asked for
    // with nothing after its 24th record.
    const c = r.check;
    const whole = r.status === 0 && c && c.whole === to && !c.goesOn;
    const offered = offer && whole;
    if (offered) {
      if (!single && !zip) single = { outputName, output: r.output, crc: r.crc32 };
      else {
        if (!zip) {
          zip = new ZipWriter();
          zip.add(single.outputName, single.output, single.crc);
          single = null;
        }
        zip.add(outputName, r.output, r.crc32);
      }
    }
    const checkText = !c ? 'no output' : c.whole ? `layout ${c.whole}${c.goesOn ? ', with more bytes after the 24th record' : ''}` : `record ${c.failedRecord} fails`;
    postMessage({ type: 'converted', run, id, status: r.status, console: r.console, report: r.report, offered, checkText });
  }
  if (cancelled >= run) return;
  const blob = zip ? zip.finish() : single ? new Blob([single.output], { type: 'application/octet-stream' }) : null;
  postMessage({ type: 'done', run, blob, name: zip ? zipName : single?.outputName ?? null });
}

// One job at a time, in the order asked; a cancel takes effect at the next file.
let queue = ready;
onmessage = ({ data }) => {
  if (data.type === 'cancel') {
    cancelled = Math.max(cancelled, data.run);
    return;
  }
  queue = queue.then(async () => {
    if (data.type === 'inspect') {
      for (const item of data.items) postMessage({ type: 'inspected', id: item.id, files: await inspect(item) });
    } else if (data.type === 'convert') {
      await convert(data);
    }
  });
};
