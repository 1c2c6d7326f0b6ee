// The layout chosen: the choice filled with kelbar's names of the layouts, each layout's QEB-2
// builds listed beside it, and the last choice remembered for the next visit.
import { layoutBuilds, layoutLabel } from './names.js';

const storageKey = 'kelbar-layout';

export class LayoutChoice {
  // page: what the page's parts share (app.js); select: the choice; list: the list of builds;
  // converting and download: what another layout drops, and the question before it does.
  constructor(page, select, list, converting, download) {
    Object.assign(this, { page, select, list, converting, download });
    this.builds = {};  // layout number -> the builds that read it, in kelbar's words
  }

  // usage: kelbar's usage text, which names the builds of each layout.
  fill(usage) {
    const { select } = this;
    this.builds = layoutBuilds(usage);
    for (const number of Object.keys(this.builds)) select.append(Object.assign(document.createElement('option'), { value: number, textContent: layoutLabel(number) }));
    let remembered = null;
    try {
      remembered = localStorage.getItem(storageKey);
    } catch {}
    if (remembered && select.querySelector(`option[value="${CSS.escape(remembered)}"]`)) select.value = remembered;
    this.page.to = Number(select.value) || null;
    this.#showBuilds();
    select.disabled = false;
  }

  listen() {
    this.select.addEventListener('change', () => this.#choose());
  }

  // Each layout with the builds that read it, in kelbar's words, from the start: someone who knows
  // their build by name finds its layout without trying each one. The one chosen is marked.
  #showBuilds() {
    const { to } = this.page;
    this.list.replaceChildren(...Object.entries(this.builds).map(([number, own]) => {
      const item = document.createElement('li');
      item.classList.toggle('chosen', Number(number) === to);
      item.append(Object.assign(document.createElement('span'), { className: 'which', textContent: layoutLabel(number) }),
        `: ${own.join(', or ')}`, Number(number) === to ? Object.assign(document.createElement('span'), { className: 'visually-hidden', textContent: ' (chosen)' }) : '');
      return item;
    }));
  }

  #choose() {
    const { page, select } = this;
    const chosen = Number(select.value) || null;
    if (!this.download.mayDrop(chosen ? `Choosing layout ${chosen}` : 'Choosing no layout')) {
      select.value = page.to ? String(page.to) : '';
      return;
    }
    page.to = chosen;
    try {
      if (page.to) localStorage.setItem(storageKey, String(page.to));
    } catch {}  // storage refused (a private window): the choice lasts for this visit only
    const had = page.results?.done || page.results?.running;
    this.converting.clearResults();
    this.#showBuilds();
    page.refresh(!had ? undefined : page.to ? `Layout ${page.to} chosen: what was converted for the other layout is gone.` : 'No layout chosen: what was converted is gone.');
  }
}
