// The download beside Convert: the one file or the zip of what is done, offered again whenever the
// list changes, let go of once saved and made again when pressed; the CSV report; and the question
// before what was converted is dropped unsaved.
import { plural, sizeText } from './names.js';
import { csvReport, reportRow } from './report.js';
import { droppingQuestion } from './sentences.js';
import { spacePresses } from './keyboard.js';

export class Download {
  #remake = null;  // { results, stop } while the outputs of results are made again

  // page: what the page's parts share (app.js); link: the download's link.
  constructor(page, link) {
    this.page = page;
    this.link = link;
  }

  // Whether the outputs of the results shown are being made again.
  get remaking() {
    return this.#remake !== null && this.#remake.results === this.page.results;
  }

  // The download of what is done, made again from the results. Once its outputs were let go (after
  // a download was saved), the link stays and makes them again when pressed.
  offer({ focus = false } = {}) {
    const { link } = this, { results } = this.page;
    if (results?.url) URL.revokeObjectURL(results.url);
    const offer = results && !results.running ? results.download(this.page.records()) : null;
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
  #saved() {
    const { page } = this, { results } = page;
    if (!results?.url) return;
    results.saved = true;
    const { url } = results;
    setTimeout(() => {
      if (page.results?.url !== url) return;
      URL.revokeObjectURL(url);
      page.results.url = null;
      page.results.release();
      this.link.href = '#';
    }, 1000);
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
        page.refresh(`The download is made again: ${plural(offer.count, 'file')}.`);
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
  // was not saved. Leaving the page asks then, and so do Clear all and another layout.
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
      if (this.page.results?.url) this.#saved();
      else {
        e.preventDefault();
        this.#makeAgain();
      }
    });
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
