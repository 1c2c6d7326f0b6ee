// The progress line of reading or converting: a bar, its value text for screen readers and the same
// words beside it, shown only once the work takes longer than a moment, so that a quick batch does
// not flash a bar.
import { plural } from './names.js';

export class ProgressLine {
  constructor(line, bar, text) {
    this.line = line;
    this.bar = bar;
    this.text = text;
    this.timer = null;  // the moment's wait before the line shows
  }

  // done of total; done reaching total hides the line.
  show(done, total, verb, text = `${verb} ${done.toLocaleString('en')} of ${plural(total, 'file')}`) {
    if (done >= total) {
      this.hide();
      return;
    }
    this.bar.setAttribute('aria-label', `${verb} files`);
    this.bar.setAttribute('aria-valuenow', String(Math.round((100 * done) / total)));
    this.bar.setAttribute('aria-valuetext', text);
    this.bar.firstElementChild.style.width = `${(100 * done) / total}%`;
    this.text.textContent = text;
    if (this.line.hidden && !this.timer) this.timer = setTimeout(() => (this.line.hidden = false), 250);
  }

  hide() {
    clearTimeout(this.timer);
    this.timer = null;
    this.line.hidden = true;
  }
}
