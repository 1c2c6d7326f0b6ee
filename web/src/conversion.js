// The results of converting the list to one layout: each file's outcome, kept for as long as the
// file stays in the list, and the download made again from them whenever the list changes. A
// change of layout starts new results; nothing else clears them.
import { entryFile, zipArchive, zipSize } from './archive.js';
import { pageBadges } from './verdicts.js';

// The states of the files a batch takes: those converted, those put in as they are, and the damaged,
// whose run says where they fail.
const batchStates = new Set(['ready', 'already', 'damaged']);
// Names are told apart as Windows tells them: letter case ignored.
const key = (name) => name.toLowerCase();
// The name of a file's output: its own, with its folders.
export const outputName = (name) => name.replaceAll('\\', '/');
// The folder an archive's files go under when they must be told from another's: the archive's name
// without .zip, where it was ("Weather/two.zip" gives "Weather/two").
export const archiveFolder = (archive) => outputName(archive).replace(/\.zip$/i, '');

export class Results {
  constructor(to) {
    this.to = to;
    this.outcomes = new Map();  // id -> what the worker reported, with its zip entry when offered
    this.run = null;            // { ids, taken } while a batch runs
    this.url = null;            // of the download offered
    this.saved = true;          // the download offered was taken
    this.folders = new Map();   // archive id -> why its files go under its folder, once decided
  }

  get running() {
    return this.run !== null;
  }

  // Whether a file of the list is still to be done: not yet run, or lost by a worker that failed.
  pending(record) {
    return batchStates.has(record.before.state) && (!this.outcomes.has(record.file.id) || Boolean(this.outcomes.get(record.file.id).lost));
  }

  // The name of a file's output in the download.
  nameOf(file) {
    const name = outputName(file.name);
    return this.folders.has(file.archiveId) ? `${archiveFolder(file.archive)}/${name}` : name;
  }

  // An archive goes under its own folder when one of its files would have the output name of a file
  // before it in the list from elsewhere (another archive, a folder, a file), or of one already
  // done: the two archives' files then both reach the download, and nothing has to be renamed
  // inside an archive. Decided once for an archive, when its files are first converted.
  #placeArchives(records) {
    const taken = new Map();  // output name -> { name, from: archive id or undefined }
    const take = (r) => taken.set(key(this.nameOf(r.file)), { name: r.file.name, archive: r.file.archive, from: r.file.archiveId });
    for (const r of records) if (this.outcomes.get(r.file.id)?.offered) take(r);
    const seen = new Set();
    for (const r of records) {
      const id = r.file.archiveId;
      if (id !== undefined && !seen.has(id) && this.pending(r)) {
        seen.add(id);
        const own = records.filter((o) => o.file.archiveId === id && this.pending(o) && o.before.state !== 'damaged');
        const clash = own.map((o) => ({ o, other: taken.get(key(this.nameOf(o.file))) })).find(({ other }) => other && other.from !== id);
        if (clash) {
          const { o, other } = clash;
          this.folders.set(id, `Its archive's files go under ${archiveFolder(o.file.archive)}/, since ${other.archive ?? 'the list'} holds ${other.name} too.`);
        }
      }
      if (this.pending(r) && r.before.state !== 'damaged') taken.set(key(this.nameOf(r.file)), { name: r.file.name, archive: r.file.archive, from: id });
    }
  }

  // Starts a batch over the files still to be done, in the list's order; returns its items. A file
  // whose output name another file already has is not run: it says which.
  start(records) {
    this.#placeArchives(records);
    const taken = new Map();
    for (const r of records) if (this.outcomes.get(r.file.id)?.offered) taken.set(key(this.nameOf(r.file)), r.file);
    const items = [];
    for (const r of records) {
      if (!this.pending(r)) continue;
      const name = this.nameOf(r.file);
      const other = r.before.state === 'damaged' ? undefined : taken.get(key(name));
      if (other !== undefined) {
        this.outcomes.set(r.file.id, { verdict: { state: 'failed', badge: pageBadges.failed, sentence: clashSentence(r.file, other, name), from: null }, clash: true, offered: false, ran: false });
        continue;
      }
      if (r.before.state !== 'damaged') taken.set(key(name), r.file);
      items.push({ ...this.#item(r.file), note: this.folders.get(r.file.archiveId) });
    }
    this.run = { ids: new Set(items.map((i) => i.id)), taken: 0 };
    return items;
  }

  // What a worker converts of a file. An archive's entry goes as its archive's Blob and where its
  // stored bytes lie in it, which the worker reads itself.
  #item(file) {
    const { id, blob, method, size, storedAt, packed } = file;
    return { id, blob, asBlob: storedAt !== undefined, name: this.nameOf(file), method, size, storedAt, packed };
  }

  // One file's result, in the batch's order, with its output's zip entry as a Blob when offered.
  take(item, result) {
    // An output made as its facts alone (blob null) is let go of from the start.
    const entry = result.zipped ? { blob: result.entry, fields: result.zipped } : null;
    const verdict = item.note && result.verdict ? { ...result.verdict, sentence: `${result.verdict.sentence} ${item.note}` } : result.verdict;
    this.outcomes.set(item.id, { ...result, verdict, entry });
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

  // The outputs' Blobs let go once their download is saved, so that the browser holds them no
  // longer than it must; their facts stay, and a later download makes them again from the files.
  release() {
    for (const o of this.outcomes.values()) if (o.entry) o.entry.blob = null;
  }

  // What makes again the outputs of the records given, whose Blobs were let go.
  remakeItems(records) {
    return records.map((r) => this.#item(r.file));
  }

  // An output made again: kept when it is the one made first (its size and CRC-32), else refused
  // (false). A file that left the list meanwhile has nothing to compare with, and nothing to keep.
  retake(item, result) {
    const outcome = this.outcomes.get(item.id);
    if (!outcome?.entry) return true;
    if (!result.entry || result.zipped.size !== outcome.entry.fields.size || result.crc32 !== outcome.crc32) return false;
    outcome.entry = { blob: result.entry, fields: result.zipped };
    return true;
  }

  get done() {
    return this.outcomes.size > 0;
  }

  // { blob, size, name, count, missing, entries, zip } of the outputs of the files in the list, in
  // its order: the file itself when it is the only one and was chosen as a file, else (several, or
  // one from a folder or an archive) a zip archive (zip true); null when none passed its check.
  // missing: the records whose outputs were let go, to be made again before there is a blob (null
  // till then); entries: the outputs' zip entries ({ blob, fields }), and for a zip ids, their files'.
  download(records) {
    const done = records.filter((r) => this.outcomes.get(r.file.id)?.entry);
    const entries = done.map((r) => this.outcomes.get(r.file.id).entry);
    if (entries.length === 0) return null;
    const missing = done.filter((r) => !this.outcomes.get(r.file.id).entry.blob);
    const whole = missing.length === 0;
    const only = entries.length === 1 ? entries[0].fields.path : null;
    if (only && !only.includes('/') && !done[0].file.archive) return { blob: whole ? entryFile(entries[0]) : null, size: entries[0].fields.size, name: only, count: 1, missing, entries, zip: false };
    return { blob: whole ? zipArchive(entries) : null, size: zipSize(entries), name: `kelbar-layout${this.to}.zip`, count: entries.length, missing, entries, ids: done.map((r) => r.file.id), zip: true };
  }
}

// Why a file is not in the download when another one, other, has its output name there.
function clashSentence(file, other, name) {
  const same = other.name === file.name;
  const who = same ? 'Another file' : other.name;
  const where = other.archive ? ` in ${other.archive}` : '';
  const caseNote = outputName(other.name).toLowerCase() === outputName(file.name).toLowerCase() && !same ? ' but for letter case' : '';
  if (!file.archive) return `${who}${where} has the same name${caseNote}, and only one of them can go into the download: it holds the first. Rename this one and add it again.`;
  return `${who}${where} would be unpacked to the same name, ${name}${caseNote}, and only one of them can go into the download: it holds the first. Unpack ${file.archive}, rename this file and add it on its own.`;
}
