// A conversion of the list: which files are run and under which output names, and the outputs
// gathered, in the list's order, into one download: the file itself when it is the only one, else a
// zip archive.
import { ZipWriter } from './archive.js';
import { outputNames } from './names.js';

export class Conversion {
  // records: [{ file, verdict }] of the list, in its order.
  constructor(records, to) {
    this.to = to;
    const ready = records.filter((r) => r.verdict.state === 'ready');
    const names = outputNames(ready.map((r) => r.file.name), to);
    this.items = new Map(ready.map((r, n) => [r.file.id, { id: r.file.id, blob: r.file.blob, from: r.verdict.from, outputName: names[n], offer: true }]));
    // Damaged files run too, so that what kelbar printed of them is one click away; nothing is offered.
    for (const r of records) {
      if (r.verdict.state === 'damaged') this.items.set(r.file.id, { id: r.file.id, blob: r.file.blob, from: r.verdict.from, offer: false });
    }
    this.ordered = records.map((r) => this.items.get(r.file.id)).filter(Boolean);
    this.ready = ready.length;
    this.outcomes = new Map();  // id -> what the worker reported
    this.zip = new ZipWriter();
    this.done = false;
  }

  // One file's run, in the list's order.
  take(item, run) {
    if (run.offered) this.zip.add(run.zipped);
    if (run.entries) this.zip.addPart(run.entries);
    this.outcomes.set(item.id, { ...run, entries: null });
  }

  // { blob, name } to offer, or null when no output passed its check.
  finish() {
    this.done = true;
    const { zip } = this;
    this.zip = null;
    if (zip.count === 0) return null;
    if (zip.count > 1) return { blob: zip.finish(), name: `kelbar-layout${this.to}.zip` };
    return { blob: zip.firstFile('application/octet-stream'), name: zip.first.path };
  }
}
