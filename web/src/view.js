// Drawing: the rows of the list, each from one record { file, verdict, outcome, key }, drawn a slice
// per frame so that a thousand rows never hold up the page.
import { shown } from './archive.js';
import { icons } from './verdicts.js';
import { plural, sizeText } from './names.js';

const element = (tag, props = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), props);
  node.append(...children.filter((child) => child !== null && child !== undefined));
  return node;
};

// A path that may break only after a folder's slash or between words, never inside a name: a
// break opportunity after each slash, and none added elsewhere (the style breaks at blanks).
// The name is shown as kelbar-inspect shows it (shown), so that it cannot show itself reversed.
function pathText(path) {
  const parts = shown(path).split('/');
  return parts.flatMap((part, n) => (n < parts.length - 1 ? [`${part}/`, document.createElement('wbr')] : [part]));
}

// What is behind the row's button, one click away: [its words, its name for a screen reader, the
// text shown], or null. For a file, what kelbar or kelbar-inspect said of it; for a row of an
// archive's entries left out, their paths, joined only when shown.
function said({ file, outcome }) {
  if (file.leftOut) {
    const files = plural(file.leftOut.count, 'file');
    return [`Show the ${files}`, `Show the ${files} left out of ${file.name}`,
      () => file.leftOut.shares.flatMap(([, paths]) => paths).map(shown).join('\n')];
  }
  if (outcome?.ran) return ['Details', `Details of ${file.name}: what kelbar printed`, () => (outcome.console + outcome.report).replaceAll('\r\n', '\n')];
  return file.inspection?.report ? ['Details', `Details of ${file.name}`, () => file.inspection.report] : null;
}

// The verdict cell, its parts kept so that a new verdict is written into them: a cell or a row
// made anew leaves the old one and its whole layout to the collector, which in a batch of
// thousands of files holds several times the memory of the rows themselves until it runs. What
// kelbar said is behind a button that shows it, and it is laid out only while shown: laid out in
// every row of a long list, text that is hardly ever read would hold much of the list's memory.
function verdictCell() {
  const icon = element('span', { className: 'icon', ariaHidden: 'true' }), label = document.createTextNode('');
  const badge = element('span', {}, icon, label), sentence = element('p');
  const toggle = element('button', { type: 'button', className: 'said', ariaExpanded: 'false' });
  const parts = { cell: element('td', { className: 'verdict' }, badge, sentence), badge, icon, label, sentence, toggle, text: null, words: () => '' };
  toggle.addEventListener('click', () => showSaid(parts, toggle.ariaExpanded !== 'true'));
  return parts;
}

// What was said shown below its button, or taken away.
function showSaid(parts, open) {
  parts.toggle.ariaExpanded = String(open);
  if (open && !parts.text) parts.toggle.after(parts.text = element('pre', { textContent: parts.words() }));
  if (!open && parts.text) {
    parts.text.remove();
    parts.text = null;
  }
}

// Writes only what differs, since each change lays the row out again.
const put = (node, value = '') => {
  if (node.textContent !== value) node.textContent = value;
};

// The record's verdict into the cell's parts.
function showVerdict(parts, record) {
  const { verdict } = record;
  const className = `badge ${verdict.state}`;
  if (parts.badge.className !== className) parts.badge.className = className;
  put(parts.icon, icons[verdict.state]);
  if (parts.label.data !== verdict.badge) parts.label.data = verdict.badge;
  put(parts.sentence, verdict.sentence);
  const words = said(record);
  // A row drawn again shows what was said closed, as a row first drawn does.
  showSaid(parts, false);
  if (!words) {
    parts.toggle.remove();
    return;
  }
  put(parts.toggle, words[0]);
  if (parts.toggle.ariaLabel !== words[1]) parts.toggle.ariaLabel = words[1];
  parts.words = words[2];
  if (!parts.toggle.isConnected) parts.cell.append(parts.toggle);
}

// The archive or folder a file was chosen in ("stations.zip", "Weather/north"), or '' for a file
// chosen on its own.
const groupOf = (file) => file.archive ?? (file.name.includes('/') ? file.name.slice(0, file.name.lastIndexOf('/')) : '');

// A row's cells: all but the verdict depend on the file alone, so they are drawn once.
function cells(row, record, remove) {
  const { file } = record;
  if (!row.verdict) {
    const h = file.inspection?.header ?? {};
    // A refused entry was never unpacked, so it has no size to show; its archive is still named.
    // An entry whose stored path names its folders otherwise ("x//a.wth") says so.
    const meta = [file.refusal || file.leftOut ? null : sizeText(file.size), file.archive && !file.leftOut ? `in ${file.archive}` : null,
      file.storedAs ? `stored as ${file.storedAs}` : null].filter(Boolean).join(' · ');
    const name = element('th', { scope: 'row' }, element('span', { className: 'name' }, ...pathText(file.name)),
      meta ? element('span', { className: 'meta', textContent: meta }) : null);
    const field = (label, text, className = '') => {
      const td = element('td', { className, textContent: text ?? '' });
      td.dataset.label = label;
      return td;
    };
    row.verdict = verdictCell();
    row.tr.replaceChildren(name, row.verdict.cell, field('Weather name', h.name?.trim()), field('Year', h.year, 'number'),
      field('Latitude', h.latitude && `${h.latitude}°`, 'number'), field('Longitude', h.longitude && `${h.longitude}°`, 'number'),
      field('Time zone', h.timeZone, 'number'), field('File type', h.fileType), element('td', { className: 'row-action' }, remove));
  }
  showVerdict(row.verdict, record);
}

// The list's rows, kept in step with the records given to show().
export class RowView {
  constructor(body, onRemove) {
    this.body = body;
    this.onRemove = onRemove;
    this.rows = new Map();  // id -> { tr, drawn, remove, verdict: its cell's parts }
    this.queue = [];
    this.pending = false;
  }

  show(records) {
    const ids = new Set(records.map((r) => r.file.id));
    for (const [id, row] of this.rows) if (!ids.has(id)) {
      row.tr.remove();
      this.rows.delete(id);
    }
    this.queue = records;
    this.after = null;
    this.afterGroup = '';
    // A long list draws only the rows near the window.
    this.body.classList.toggle('many', records.length > 40);
    this.body.dataset.drawing = 'true';
    if (!this.pending) {
      this.pending = true;
      requestAnimationFrame(() => this.#draw());
    }
  }

  rowOf(id) {
    return this.rows.get(id)?.tr;
  }

  // A row's Remove button: the same element for as long as the row lives, so that focus on it
  // survives the row being drawn again.
  removeButtonOf(tr) {
    return tr ? this.rows.get(Number(tr.dataset.id))?.remove ?? null : null;
  }

  // Draws what changed, in slices of rows per frame; rows come in the order of the list. The first
  // row of each run of an archive's or a folder's files carries that archive's or folder's name,
  // which the style shows above it as the group's caption.
  #draw() {
    const started = performance.now();
    let previous = this.after, group = this.afterGroup;
    let n = 0;
    for (; n < this.queue.length && performance.now() - started < 12; ++n) {
      const record = this.queue[n];
      let row = this.rows.get(record.file.id);
      if (!row) {
        const { id, name, leftOut } = record.file;
        const tr = Object.assign(document.createElement('tr'), { id: `file-${id}` });
        tr.dataset.id = String(id);
        // Named by an attribute rather than by words hidden in it, which each cost a layer of their own.
        const remove = element('button', { type: 'button', className: 'button quiet small remove', id: `remove-${id}`, ariaLabel: leftOut ? `Remove the row of the files left out of ${name}` : `Remove ${name}` }, 'Remove');
        remove.addEventListener('click', () => this.onRemove(id));
        row = { tr, drawn: null, remove, verdict: null };
        this.rows.set(id, row);
      }
      if (!row.tr.isConnected || row.tr.previousElementSibling !== previous) {
        if (previous) previous.after(row.tr);
        else this.body.prepend(row.tr);
      }
      if (row.drawn !== record.key) {
        cells(row, record, row.remove);
        row.drawn = record.key;
      }
      const own = groupOf(record.file), caption = own && own !== group ? shown(own) : '';
      if ((row.tr.dataset.group ?? '') !== caption) {
        if (caption) row.tr.dataset.group = caption;
        else delete row.tr.dataset.group;
      }
      group = own;
      previous = row.tr;
    }
    this.queue = this.queue.slice(n);
    this.after = previous;
    this.afterGroup = group;
    this.pending = this.queue.length > 0;
    this.body.dataset.drawing = String(this.pending);
    if (this.pending) requestAnimationFrame(() => this.#draw());
  }
}
