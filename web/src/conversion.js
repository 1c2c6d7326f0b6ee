// The results of converting the list to one layout: each file's outcome, kept for as long as the
// file stays in the list, and the download made again from them whenever the list changes. A
// change of layout starts new results; nothing else clears them.
import { entryFile, zipArchive } from './archive.js';
import { pageBadges } from './verdicts.js';

const runs = new Set(['ready', 'already', 'damaged']);
// Names are told apart as Windows tells them: letter case ignored.
const key = (name) => name.toLowerCase();
// The name of a file's output: its own, with its folders.
export const outputName = (name) => name.replaceAll('\\', '/');

export class Results {
  constructor(to) {
    this.to = to;
    this.outcomes = new Map();  // id -> what the worker reported, with its zip entry when offered
    this.run = null;            // { ids, taken } while a batch runs
    this.url = null;            // of the download offered
    this.saved = true;          // the download offered was taken
  }

  get running() {
    return this.run !== null;
  }

  // Whether a file of the list is still to be done.
  pending(record) {
    return runs.has(record.before.state) && !this.outcomes.has(record.file.id);
  }

  // Starts a batch over the files still to be done, in the list's order; returns its items. A file
  // whose output name another file already has is not run: it says which.
  start(records) {
    const taken = new Map();
    for (const r of records) if (this.outcomes.get(r.file.id)?.offered) taken.set(key(outputName(r.file.name)), r.file.name);
    const items = [];
    for (const r of records) {
      if (!this.pending(r)) continue;
      const name = outputName(r.file.name);
      const other = r.before.state === 'damaged' ? undefined : taken.get(key(name));
      if (other !== undefined) {
        const sentence = `${other === r.file.name ? 'Another file' : other} has the same name${other === r.file.name ? '' : ' but for letter case'}, and only one of them can go into the download: it holds the first. Rename this one and add it again.`;
        this.outcomes.set(r.file.id, { verdict: { state: 'failed', badge: pageBadges.failed, sentence, from: null }, clash: true, offered: false, ran: false });
        continue;
      }
      if (r.before.state !== 'damaged') taken.set(key(name), r.file.name);
      items.push({ id: r.file.id, blob: r.file.blob, name, method: r.file.method, size: r.file.size });
    }
    this.run = { ids: new Set(items.map((i) => i.id)), taken: 0 };
    return items;
  }

  // One file's result, in the batch's order, with its output's zip entry as a Blob when offered.
  take(item, result) {
    const entry = result.entry ? { blob: result.entry, fields: result.zipped } : null;
    this.outcomes.set(item.id, { ...result, entry });
    ++this.run.taken;
  }

  finish() {
    this.run = null;
  }

  // A cancelled batch leaves nothing of itself; what was done before it stays.
  cancel() {
    for (const id of this.run?.ids ?? []) this.outcomes.delete(id);
    this.run = null;
  }

  // A file left the list: its outcome goes, and so does any clash that named it.
  forget(id) {
    this.outcomes.delete(id);
    for (const [other, o] of this.outcomes) if (o.clash) this.outcomes.delete(other);
  }

  get done() {
    return this.outcomes.size > 0;
  }

  // { blob, name, count } of the outputs of the files in the list, in its order: the file itself when
  // it is the only one and in no folder, else a zip archive; null when none passed its check.
  download(records) {
    const entries = records.map((r) => this.outcomes.get(r.file.id)).filter((o) => o?.entry).map((o) => o.entry);
    if (entries.length === 0) return null;
    const only = entries.length === 1 ? entries[0].fields.path : null;
    if (only && !only.includes('/')) return { blob: entryFile(entries[0]), name: only, count: 1 };
    return { blob: zipArchive(entries), name: `kelbar-layout${this.to}.zip`, count: entries.length };
  }
}
