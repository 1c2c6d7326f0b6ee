// The download beside Convert: the one file or the zip of what is done, offered again whenever the
// list changes, let go of once saved and made again when pressed; written into a file or a folder the
// person picks where the browser lets the page write (the File System Access API), else offered in
// parts each below a size the browser surely takes; the CSV report; and the question before what was
// converted is dropped unsaved.
import { entryFile, zipArchive, zipParts, zipSize } from './archive.js';
import { plural, sizeText } from './names.js';
import { csvReport, reportRow } from './report.js';
import { droppingQuestion } from './sentences.js';
import { spacePresses } from './keyboard.js';

// The largest download offered as one file where the page cannot write: Chromium cancels the
// download of a Blob of some 600 MB and more without a word. (A test may set a smaller one.)
const partLimit = () => globalThis.kelbarPartLimit ?? 256 * 2 ** 20;
const canWriteFile = () => typeof window.showSaveFilePicker === 'function';
const canWriteFolder = () => typeof window.showDirectoryPicker === 'function';

// The entries in order, in runs each of whose zip is at most limit bytes (an entry larger alone),
// and within the classic zip's count of entries.
function splitEntries(entries, limit) {
  const parts = [];
  let part = [], size = 22;
  for (const entry of entries) {
    const more = entry.fields.length + entry.fields.record.length;
    if (part.length && (size + more > limit || part.length === 0xfffe)) {
      parts.push(part);
      part = [];
      size = 22;
    }
    part.push(entry);
    size += more;
  }
  parts.push(part);
  return parts;
}

// Whether a folder holds an entry of the name: a file, or a folder (which a file would not replace).
async function holds(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch (error) {
    if (error.name === 'NotFoundError') return false;
    if (error.name === 'TypeMismatchError') return true;
    throw error;
  }
}

const listed = (names) => (names.length <= 3 ? names.join(', ') : `${names.slice(0, 3).join(', ')} and ${plural(names.length - 3, 'more')}`);

export class Download {
  #remake = null;  // { results, stop } while the outputs of results are made again
  #offer = null;   // what the link offers, with its parts ([{ entries, name, size }], or null for one piece) and the next to offer
  #writing = false;  // a file or a folder is being written

  // page: what the page's parts share (app.js); link: the download's link.
  constructor(page, link) {
    this.page = page;
    this.link = link;
    this.offered = document.getElementById('offered');
    // Where the browser lets the page write into a folder the person picks, a button beside the link.
    this.folder = Object.assign(document.createElement('button'), { type: 'button', className: 'button quiet', hidden: true, textContent: 'Save into a folder…' });
    link.parentElement.after(this.folder);
  }

  // Whether the outputs of the results shown are being made again.
  get remaking() {
    return this.#remake !== null && this.#remake.results === this.page.results;
  }

  // The download of what is done, made again from the results. Once its outputs were let go (after
  // a download was saved), the link stays and makes them again when pressed. Where the page cannot
  // write files and the zip would be larger than the browser surely takes, it comes in parts.
  offer({ focus = false } = {}) {
    const { link } = this, { results } = this.page;
    this.offered.textContent = '';
    if (results?.url) URL.revokeObjectURL(results.url);
    const offer = results && !results.running ? results.download(this.page.records()) : null;
    if (results) results.url = null;
    this.#offer = offer;
    this.folder.hidden = !offer || !canWriteFolder();
    if (!offer) {
      link.hidden = true;
      link.removeAttribute('href');
      link.replaceChildren();
      if (results) results.saved = true;
      return null;
    }
    results.saved = false;
    const split = offer.zip && !canWriteFile() && offer.size > partLimit() ? splitEntries(offer.entries, partLimit()) : [];
    let first = 0;
    offer.parts = split.length > 1 ? split.map((entries, k) => ({ size: zipSize(entries), ids: offer.ids.slice(first, first += entries.length),
      name: offer.name.replace(/\.zip$/, `-part${k + 1}-of-${split.length}.zip`) })) : null;
    offer.next = 0;
    this.#show(offer.blob && !offer.parts ? offer.blob : null);
    link.hidden = false;
    if (focus) link.focus();
    return offer;
  }

  // An output taken while converting. A batch larger than the browser surely holds lets its outputs
  // go as they come: they are made again as they are written into a file, or a part at a time.
  tookOutput(results, id) {
    const outcome = results.outcomes.get(id);
    results.held = (results.held ?? 0) + (outcome?.entry?.fields.length ?? 0);
    if (results.held <= partLimit()) return;
    if (!results.lettingGo) results.release();
    else if (outcome?.entry) outcome.entry.blob = null;
    results.lettingGo = true;
    if (results.convertExtra) results.convertExtra.form = 'facts';
  }

  // What the status line says of the download when it is offered: the parts it comes in, before the
  // first is saved.
  offerSentence(offer) {
    if (canWriteFile() && this.page.results?.lettingGo) return `. They are more than the browser surely holds at once: Download makes each again as it writes it into the file you pick.`;
    if (!offer?.parts) return '';
    return `. The download comes in ${offer.parts.length} parts, each a zip archive of its own below ${sizeText(partLimit())}, since this browser may refuse one file as large as ${sizeText(offer.size)}: download each of them.`;
  }

  // A part's outputs as they stand: held, or let go of (no blob).
  #partEntries(part) {
    return part.ids.map((id) => this.page.results.outcomes.get(id).entry);
  }

  // Whether the outputs offered were let go of, once saved.
  #released() {
    return Boolean(this.#offer?.entries.some((entry) => !entry.blob));
  }

  // The link as it offers the next piece: the whole (blob), or the next part, made from its entries.
  #show(blob) {
    const { link } = this, { results } = this.page, offer = this.#offer;
    const part = offer.parts?.[offer.next];
    const entries = part && this.#partEntries(part);
    const piece = part ? (entries.every((e) => e.blob) ? zipArchive(entries) : null) : blob;
    results.url = piece ? URL.createObjectURL(piece) : null;
    link.href = results.url ?? '#';
    link.download = part?.name ?? offer.name;
    // On a phone the label is short: the name is in the file saved.
    const long = (text) => Object.assign(document.createElement('span'), { className: 'long', textContent: text });
    if (part) link.replaceChildren('Download ', long('part '), `${offer.next + 1} of ${offer.parts.length} `, long(`${part.name} `), `(${sizeText(part.size)})`);
    else link.replaceChildren('Download ', long(`${offer.name} `), `(${sizeText(offer.size)})`);
  }

  // A download the browser took from the link as it was followed. Its parts are offered one after
  // another; once all are, the batch counts as saved, and a moment later the page lets go of the
  // link and of the outputs' Blobs, which the browser holds in its memory otherwise for as long as
  // the page lives (the browser keeps what it still reads for the file).
  #taken() {
    const { page } = this, { results } = page, offer = this.#offer;
    const { url } = results;
    const part = offer.parts?.[offer.next];
    if (part && offer.next + 1 < offer.parts.length) {
      // A batch too large to hold lets the part's outputs go: the browser reads them from the URL.
      if (results.lettingGo) for (const entry of this.#partEntries(part)) entry.blob = null;
      // The browser takes the URL once the click is over; the next part's link is made after it.
      setTimeout(() => {
        if (this.#offer !== offer) return;
        ++offer.next;
        this.#show(null);
        page.refresh(`Part ${offer.next} of ${offer.parts.length} offered: ${part.name}. Download part ${offer.next + 1} next.`);
      });
      setTimeout(() => URL.revokeObjectURL(url), 10000);
      return;
    }
    results.saved = true;
    if (part) page.refresh(`All ${offer.parts.length} parts offered: the last is ${part.name}.`);
    // Said beside the link, so that nobody presses Download again to see whether it worked: the page
    // cannot know where the browser put the file, only that it was handed over.
    else this.offered.textContent = `Offered ${offer.name} (${sizeText(offer.size)}${offer.zip ? `, ${plural(offer.count, 'file')}` : ''}): your browser saves it with your downloads.`;
    setTimeout(() => {
      if (page.results?.url !== url) return;
      URL.revokeObjectURL(url);
      page.results.url = null;
      page.results.release();
      offer.next = 0;
      this.#show(null);
    }, 1000);
  }

  // The outputs let go of once written: they are in the file or folder now.
  #written(results) {
    results.saved = true;
    if (results.url) URL.revokeObjectURL(results.url);
    results.url = null;
    results.release();
    this.#show(null);
  }

  // Each output of the offer in order, handed to use (awaited): as it is held, or, once let go of,
  // made again from its file (checked to be the one made first), handed over and let go of at once,
  // so that the page never holds more of a batch it writes than the workers are ahead.
  async #eachOutput(offer, use) {
    const { page } = this, { results } = page;
    const missing = results.download(page.records()).missing, items = results.remakeItems(missing);
    const made = [], waiting = [];
    let taken = 0;
    const stop = items.length ? page.pool.run('convert', items, { to: page.to, form: 'bytes' }, (item, outcome, n) => {
      made[n] = results.retake(item, outcome) ? results.outcomes.get(item.id).entry : null;
      waiting[n]?.();
      page.progress.show(++taken, items.length, 'Saving');
    }, () => {}) : () => {};
    let k = 0;
    const used = [];
    try {
      for (const entry of offer.entries) {
        if (entry.blob) {
          await use(entry);
          used.push(entry);
          continue;
        }
        const n = k++;
        if (made[n] === undefined) await new Promise((resolve) => (waiting[n] = resolve));
        const again = made[n];
        if (!again?.blob) throw new Error(`${again === null ? 'a file is not what it was when it was converted' : 'a file could not be made again'}`);
        made[n] = false;
        await use(again);
        again.blob = null;
        used.push(again);
      }
    } finally {
      stop();
      page.progress.hide();
    }
    return used;
  }

  // Download where the page can write a file: the file the person picks gets the zip (or the one
  // output) written into it piece by piece, each output's Blob as it is, never the whole in one.
  async #saveToFile() {
    const { page } = this, { results } = page, offer = this.#offer;
    let handle;
    try {
      handle = await window.showSaveFilePicker({ suggestedName: offer.name });
    } catch (error) {
      page.refresh(error.name === 'AbortError' ? 'Nothing was saved: no file was chosen.' : `Nothing was saved: ${error.message}`);
      return;
    }
    this.#writing = true;
    page.refresh(`Saving ${handle.name}…`);
    try {
      const writable = await handle.createWritable();
      try {
        const used = await this.#eachOutput(offer, (entry) => writable.write(offer.zip ? entry.blob : entryFile(entry)));
        // The central directory and the end records, made from the outputs' facts alone.
        if (offer.zip) for (const piece of zipParts(used).slice(used.length)) await writable.write(piece);
        await writable.close();
        // What the file holds once written: all of it, or the write failed.
        const file = await handle.getFile();
        if (file.size !== offer.size) throw new Error(`it holds ${sizeText(file.size)} of ${sizeText(offer.size)}`);
      } catch (error) {
        await writable.abort?.().catch(() => {});
        throw error;
      }
      if (results !== page.results) return;
      this.#written(results);
      page.refresh(`Saved ${handle.name} (${sizeText(offer.size)}): ${plural(offer.count, 'file')}.`);
    } catch (error) {
      if (results === page.results) page.refresh(`${handle.name} could not be written (${error.message}), so nothing counts as saved. Download tries again.`);
    } finally {
      this.#writing = false;
    }
  }

  // Save into a folder: each output under its own path in the folder the person picks, its folders
  // made as needed. A file already there is never replaced: that output is not written, and said.
  async #saveToFolder() {
    const { page } = this, { results } = page, offer = this.#offer;
    if (!offer || this.#writing) return;
    let root;
    try {
      root = await window.showDirectoryPicker({ mode: 'readwrite' });
    } catch (error) {
      page.refresh(error.name === 'AbortError' ? 'Nothing was saved: no folder was chosen.' : `Nothing was saved: ${error.message}`);
      return;
    }
    this.#writing = true;
    page.refresh(`Saving ${plural(offer.count, 'file')} into ${root.name}…`);
    const written = [], there = [], failed = [];
    try {
      await this.#eachOutput(offer, async (entry) => {
        const { path } = entry.fields, folders = path.split('/'), name = folders.pop();
        try {
          let folder = root;
          for (const step of folders) folder = await folder.getDirectoryHandle(step, { create: true });
          if (await holds(folder, name)) {
            there.push(path);
            return;
          }
          const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
          await writable.write(entryFile(entry));
          await writable.close();
          written.push(path);
        } catch {
          failed.push(path);
        }
      });
    } catch (error) {
      if (results === page.results) page.refresh(`Saving into ${root.name} stopped (${error.message}) after ${plural(written.length, 'file')}, so nothing counts as saved.`);
      return;
    } finally {
      this.#writing = false;
    }
    if (results !== page.results) return;
    const all = there.length === 0 && failed.length === 0;
    if (all) this.#written(results);
    page.refresh([
      `Saved ${plural(written.length, 'file')} into ${root.name}.`,
      there.length ? ` Not written, since ${root.name} holds ${there.length === 1 ? 'a file' : 'files'} of ${there.length === 1 ? 'its' : 'their'} name already, which ${there.length === 1 ? 'stays' : 'stay'} as ${there.length === 1 ? 'it is' : 'they are'}: ${listed(there)}.` : '',
      failed.length ? ` Not written, since the browser refused: ${listed(failed)}.` : '',
      all ? '' : ' Those are not saved yet: choose another folder, or Download.',
    ].join(''));
  }

  // Download pressed after its outputs were let go: they are made again from the files, checked
  // against the ones made first, and the download then saved as the press asked.
  #makeAgain() {
    const { page } = this, { results } = page;
    if (!results || results.running || this.remaking) return;
    const items = results.remakeItems(results.download(page.records()).missing);
    const remake = { results, stop: null };
    let same = true, taken = 0;
    const finish = () => {
      if (this.#remake === remake) this.#remake = null;
      if (results !== page.results) return;
      page.progress.hide();
      const offer = this.offer({ focus: true });
      if (!same) page.refresh('The download could not be made again: a file is not what it was when it was converted. Choose the layout again and convert anew.');
      else if (offer?.blob) {
        page.refresh(`The download is made again: ${plural(offer.count, 'file')}${this.offerSentence(offer) || '.'}`);
        this.link.click();
      } else page.refresh();
    };
    this.#remake = remake;
    remake.stop = page.pool.run('convert', items, { to: page.to }, (item, outcome) => {
      same &&= results.retake(item, outcome);
      page.progress.show(++taken, items.length, 'Converting again');
    }, finish);
    page.refresh(`Making the download again from ${plural(items.length, 'file')}…`);
  }

  // A part pressed whose outputs were let go of: they alone are made again, checked against the
  // ones made first, and the part then offered; once the browser has it, they go again.
  #makePart() {
    const { page } = this, { results } = page, offer = this.#offer;
    if (!results || results.running || this.remaking) return;
    const part = offer.parts[offer.next], ids = new Set(part.ids);
    const items = results.remakeItems(results.download(page.records()).missing.filter((r) => ids.has(r.file.id)));
    const remake = { results, stop: null };
    let same = true, taken = 0;
    this.#remake = remake;
    remake.stop = page.pool.run('convert', items, { to: page.to, form: 'bytes' }, (item, outcome) => {
      same &&= results.retake(item, outcome);
      page.progress.show(++taken, items.length, `Making part ${offer.next + 1} of ${offer.parts.length}`);
    }, () => {
      if (this.#remake === remake) this.#remake = null;
      if (results !== page.results || this.#offer !== offer) return;
      page.progress.hide();
      if (!same) {
        page.refresh('The download could not be made again: a file is not what it was when it was converted. Choose the layout again and convert anew.');
        return;
      }
      this.#show(null);
      page.refresh(`Part ${offer.next + 1} of ${offer.parts.length} is made: ${part.name}.`);
      this.link.click();
    });
    page.refresh(`Making part ${offer.next + 1} of ${offer.parts.length} from ${plural(items.length, 'file')}…`);
  }

  // Cancel while the outputs are made again: nothing is saved, and the link stays to try again.
  cancelRemaking() {
    this.stopRemaking();
    this.page.progress.hide();
    this.page.refresh('Cancelled: nothing was downloaded. Download makes it again.');
    this.link.focus();
  }

  stopRemaking() {
    if (!this.remaking) return;
    this.#remake.stop();
    this.#remake = null;
  }

  // Whether what is converted would be lost unasked: a batch running, or one finished whose download
  // was not saved (written, or every part of it offered). Leaving the page asks then, and so do Clear
  // all and another layout.
  wouldLose() {
    const { results } = this.page;
    return Boolean(results?.running || (!this.link.hidden && !results?.saved));
  }

  // Whether action may go on: nothing would be lost, or the person says so.
  mayDrop(action) {
    return !this.wouldLose() || window.confirm(droppingQuestion(this.page.results.running, action));
  }

  // The CSV report of the list as it stands. The core writes each line, in a worker, all rows in one
  // message.
  saveReport() {
    const { page } = this, rows = page.records().map(reportRow), lines = [];
    let lost = null;
    page.pool.run('report', rows, {}, (row, line, n) => {
      if (line?.lost) lost ??= line.lost;
      lines[n] = line;
    }, () => (lost ? page.refresh(lost) : saveText(csvReport(page.reportHeader, lines), 'text/csv', 'kelbar-report.csv')), rows.length);
  }

  listen() {
    spacePresses(this.link);
    this.link.addEventListener('click', (e) => {
      const { results } = this.page;
      if (this.#writing) e.preventDefault();
      else if (canWriteFile()) {
        e.preventDefault();
        this.#saveToFile();
      } else if (results?.url) this.#taken();
      else if (this.#offer?.parts) {
        e.preventDefault();
        this.#makePart();
      } else if (this.#released()) {
        e.preventDefault();
        this.#makeAgain();
      } else e.preventDefault();
    });
    this.folder.addEventListener('click', () => this.#saveToFolder());
  }
}

// The browser takes the file from its object URL after the click has returned: the URL is revoked
// only once it surely has.
function saveText(text, type, name) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = Object.assign(document.createElement('a'), { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
