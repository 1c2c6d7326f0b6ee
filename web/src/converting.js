// Converting the list: Convert, each file's outcome as the workers hand it back, the batch's Cancel,
// and another layout, for which nothing converted holds.
import { Results } from './conversion.js';
import { plural } from './names.js';
import { summaryText } from './verdicts.js';

export class Converting {
  // page: what the page's parts share (app.js); button: Convert; download: the download beside it.
  constructor(page, button, download) {
    this.page = page;
    this.button = button;
    this.download = download;
    this.stopBatch = null;  // stops the workers on the batch running
  }

  convert() {
    const { page } = this;
    if (this.button.disabled) return;
    page.results ??= new Results(page.to);
    const results = page.results;
    const items = results.start(page.records());
    this.download.offer();  // none while the batch runs: the download is about to change
    // The outputs come as Blobs, or as their facts alone once the batch lets them go (read as each
    // message is posted).
    results.convertExtra = { to: page.to, form: 'blob' };
    this.stopBatch = page.pool.run('convert', items, results.convertExtra, (item, outcome) => this.#converted(results, item, outcome), () => this.#done(results));
    page.refresh(`Converting ${plural(items.length, 'file')}…`);
  }

  // results: those the batch was started for, which another layout may have replaced meanwhile.
  #converted(results, item, outcome) {
    const { page } = this;
    if (results !== page.results) return;
    results.take(item, outcome);
    this.download.tookOutput(results, item.id);
    page.progress.show(results.run.taken, results.run.ids.size, 'Converting');
    page.scheduleRefresh();
  }

  #done(results) {
    const { page } = this;
    if (results !== page.results) return;
    results.finish();
    page.progress.hide();
    const offer = this.download.offer({ focus: true });
    page.refresh(summaryText(page.records().map((r) => r.verdict)) + (offer ? this.download.offerSentence(offer) : '. Nothing passed its check, so there is nothing to download.'));
  }

  // Cancel while converting: the batch leaves nothing of itself; what was done before it stays.
  cancel() {
    const { page } = this, { results } = page;
    if (!results?.running) return;
    this.stopBatch();
    results.cancel();
    const kept = results.done;
    if (!kept) page.results = null;
    page.progress.hide();
    this.download.offer();
    page.refresh(kept ? 'Conversion cancelled: what was done before stays in the download.' : 'Conversion cancelled: nothing was converted.');
    this.button.focus();
  }

  // Another layout, or an empty list: what was converted, or is being converted, is dropped.
  clearResults() {
    const { page } = this, { results } = page;
    if (!results) return;
    this.download.stopRemaking();
    if (results.running) this.stopBatch();
    results.cancel();
    if (results.url) URL.revokeObjectURL(results.url);
    page.results = null;
    this.download.offer();
    page.progress.hide();
  }
}
