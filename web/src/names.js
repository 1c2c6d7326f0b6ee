// Names the page uses, as pure functions: the four layouts and the QEB-2 builds kelbar's usage text
// gives for each, sizes and counts in words.

// kelbar's names of the four layouts ({ 1: 'Liant/RM', ... }), put here from its core at start-up.
export const layoutNames = {};

export function layoutText(number) {
  return layoutNames[number] ? `layout ${number} (${layoutNames[number]})` : `layout ${number}`;
}

// The builds each layout serves, from kelbar's usage text: "3 for micro-TELMOR AT - Microsoft FTN",
// and a line "or ..." that continues the layout before it.
export function layoutBuilds(usage) {
  const builds = {};
  let last = null;
  for (const line of usage.split('\n')) {
    const own = line.match(/(?:^|\s)([1-4]) for (.*\S)\s*$/);
    const more = line.match(/^\s+or (.*\S)\s*$/);
    if (own) builds[(last = Number(own[1]))] = [own[2]];
    else if (more && last) builds[last].push(more[1]);
  }
  return builds;
}

// A layout as the page writes it wherever it names one by itself (the choice, the list of builds),
// as the rows do: "Layout 3 (Microsoft)".
export const layoutLabel = (number) => (layoutNames[number] ? `Layout ${number} (${layoutNames[number]})` : `Layout ${number}`);

export function sizeText(bytes) {
  if (bytes < 1000) return `${bytes} byte${bytes === 1 ? '' : 's'}`;
  if (bytes < 1e6) return `${(bytes / 1e3).toFixed(bytes < 1e4 ? 1 : 0)} KB`;
  if (bytes < 1e9) return `${(bytes / 1e6).toFixed(bytes < 1e7 ? 1 : 0)} MB`;
  return `${(bytes / 1e9).toFixed(1)} GB`;
}

export const plural = (n, one, many = `${one}s`) => `${n.toLocaleString('en')} ${n === 1 ? one : many}`;
