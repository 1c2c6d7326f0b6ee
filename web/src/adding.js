// Adding files to the list: the two choosers, drops anywhere on the window (dropped folders opened),
// archives read by the workers a share each, how far reading is, and its Cancel, which adds nothing.
import { plural, sizeText } from './names.js';
import { droppedFiles } from './selection.js';
import { isSystemFile } from './systemfiles.js';
import { addedSentence } from './sentences.js';

// Files read so far and the rest to read, from the first choice or drop until the last file of all
// chosen meanwhile has been read.
const newReading = () => ({
  total: 0, done: 0,  // files, an archive's share counting as its part of one
  added: [], duplicates: [], leftOut: 0,  // ids added, names already listed, systems' own files
  cancels: [],  // one per choice or drop, stopping the workers on its files
  weights: new Map(), read: new Map(),  // id -> bytes; id -> fraction read
  archives: false,  // an archive among them: progress goes in bytes
  words: '',  // what is being read, in words: "Reading stations.zip (297 MB)…"
  leftOutRows: new Map(),  // "archive id|kind" -> the row of that archive's entries of that kind left out, or null when turned away
});

export class Adding {
  // page: what the page's parts share (app.js); chooser: the file chooser, where focus goes back.
  constructor(page, chooser) {
    this.page = page;
    this.chooser = chooser;
    this.reading = null;
  }

  get busy() {
    return this.reading !== null;
  }

  // What is being read, or '' when nothing is.
  get words() {
    return this.reading?.words ?? '';
  }

  // files: Files, or { blob, name, unreadable } for the files of a dropped folder.
  add(list) {
    const { page } = this;
    const all = [...list].map((f) => (f instanceof Blob ? { blob: f, name: f.webkitRelativePath || f.name } : f));
    const files = all.filter((f) => !isSystemFile(f.name));
    if (all.length === 0 || !page.pool) return;
    const reading = (this.reading ??= newReading());
    reading.leftOut += all.length - files.length;
    // A zip archive may hold many weather files: every worker reads a share of it, a piece at a time,
    // its shares one after another in the list; each counts as its share of one file. All the
    // shares' files carry the archive's id, so that the download can tell one archive from another.
    const parts = page.pool.size;
    const items = files.flatMap(({ blob, name, unreadable }) => {
      const file = { id: page.selection.newId(), name, blob, unreadable };
      if (!/\.zip$/i.test(name) || unreadable) return [file];
      return Array.from({ length: parts }, (_, part) => ({ ...file, id: part ? page.selection.newId() : file.id, asBlob: true, part, parts, archiveId: file.id }));
    });
    for (const item of items) reading.weights.set(item.id, item.blob.size / (item.parts ?? 1));
    reading.total += files.length;
    const archives = items.length > files.length;
    reading.archives ||= archives;
    reading.cancels.push(page.pool.run('inspect', items, {}, (item, found) => this.#inspected(item, found), () => {}, archives ? 1 : 6, (item, fraction) => {
      if (!this.reading?.weights.has(item.id)) return;
      this.reading.read.set(item.id, fraction);
      this.#showProgress();
    }));
    if (files.length === 0) this.#inspected(null, { files: [] });
    else {
      // What is read, by name when it is one file (an archive, most often), and how large.
      const one = reading.total === 1 ? files[0] : null, bytes = [...reading.weights.values()].reduce((n, w) => n + w, 0);
      reading.words = `Reading ${one ? one.name : plural(reading.total, 'file')} (${sizeText(Math.round(bytes))})…`;
      page.refresh(reading.words);
    }
  }

  // How far reading is: in files, or in bytes once an archive is among them, whose files are found
  // as it is read.
  #showProgress() {
    const { reading, page } = this;
    if (!reading.archives) {
      page.progress.show(Math.floor(reading.done + 1e-9), reading.total, 'Reading');
      return;
    }
    let done = 0, total = 0;
    for (const [id, weight] of reading.weights) {
      done += weight * (reading.read.get(id) ?? 0);
      total += weight;
    }
    if (done < total) page.progress.show(done, total, 'Reading', `Reading ${sizeText(Math.round(done))} of ${sizeText(Math.round(total))}`);
  }

  // A file read, or a share of an archive with the files found in it (item null: a choice of
  // nothing but the systems' own files).
  #inspected(item, { files, leftOut = 0, left = [] }) {
    const { reading, page } = this;
    if (item) {
      for (const [n, found] of files.entries()) {
        // A file of an archive keeps the archive's Blob, and where in it its stored bytes lie.
        const file = { ...found, id: n === 0 ? item.id : page.selection.newId(), blob: item.blob, archiveId: found.archive ? item.archiveId : undefined };
        if (page.selection.add(file)) reading.added.push(file.id);
        else reading.duplicates.push(file.name);
      }
      for (const [kind, paths] of left) this.#leave(item, kind, paths);
      reading.leftOut += leftOut;
      reading.done += 1 / (item.parts ?? 1);
      reading.read.set(item.id, 1);
      this.#showProgress();
    }
    if (reading.done < reading.total - 1e-9) {
      page.scheduleRefresh();
      return;
    }
    this.reading = null;
    page.progress.hide();
    const ids = new Set(reading.added), rows = page.selection.files.filter((f) => ids.has(f.id));
    const summed = rows.filter((f) => f.leftOut);
    page.refresh(addedSentence({ ...reading, added: rows.length - summed.length, summed: summed.reduce((n, f) => n + f.leftOut.count, 0) }, page.results?.done));
  }

  // An archive's entries of one kind left out, in one row for the archive however many shares
  // find them; the paths kept share by share, in the archive's order.
  #leave(item, kind, paths) {
    const { reading, page } = this, key = `${item.archiveId}|${kind}`;
    if (!reading.leftOutRows.has(key)) {
      const row = { id: page.selection.newId(), name: item.name, archive: item.name, size: 0, leftOut: { kind, count: 0, shares: [] } };
      const added = page.selection.add(row);
      if (added) reading.added.push(row.id);
      reading.leftOutRows.set(key, added ? row : null);
    }
    const row = reading.leftOutRows.get(key);
    if (!row) return;
    row.leftOut.count += paths.length;
    row.leftOut.shares.push([item.part ?? 0, paths]);
    row.leftOut.shares.sort((a, b) => a[0] - b[0]);
  }

  // Cancel while reading: nothing of it stays in the list.
  cancel() {
    const { page } = this, { added } = this.reading;
    this.stop();
    for (const id of added) page.selection.remove(id);
    page.progress.hide();
    page.refresh('Reading cancelled: nothing was added.');
    this.chooser.focus();
  }

  // The workers stop reading; what they added stays.
  stop() {
    for (const cancel of this.reading?.cancels ?? []) cancel();
    this.reading = null;
  }

  // The choosers' choices and the window's drops go into the list.
  listen(choosers) {
    const { page } = this;
    for (const input of choosers) {
      input.addEventListener('change', (e) => {
        if (e.target.files.length === 0 && page.pool) page.refresh('Nothing was added: the folder held no files.');
        this.add(e.target.files);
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
        if (files.length === 0 && page.pool) page.refresh('Nothing was added: the drop held no files.');
        this.add(files);
      });
    });
  }
}
