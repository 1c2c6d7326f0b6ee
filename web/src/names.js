// Names the page uses, as pure functions: the four layouts and the QEB-2 builds kelbar's usage text
// gives for each, the names of converted files, sizes and counts in words.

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

// "north/EUGENE 1987.WTH" in layout 3 becomes "north/EUGENE 1987-layout3.WTH". Names are kept apart
// ignoring letter case, as Windows and macOS do, by a number before the extension.
export function outputNames(inputNames, layout) {
  const taken = new Set();
  return inputNames.map((input) => {
    const slash = input.lastIndexOf('/');
    const dot = input.lastIndexOf('.');
    const hasExtension = dot > slash + 1;
    const stem = hasExtension ? input.slice(0, dot) : input;
    const extension = hasExtension ? input.slice(dot) : '.wth';
    let name = `${stem}-layout${layout}${extension}`;
    for (let n = 2; taken.has(name.toLowerCase()); ++n) name = `${stem}-layout${layout} (${n})${extension}`;
    taken.add(name.toLowerCase());
    return name;
  });
}

export function sizeText(bytes) {
  if (bytes < 1000) return `${bytes} byte${bytes === 1 ? '' : 's'}`;
  if (bytes < 1e6) return `${(bytes / 1e3).toFixed(bytes < 1e4 ? 1 : 0)} KB`;
  if (bytes < 1e9) return `${(bytes / 1e6).toFixed(bytes < 1e7 ? 1 : 0)} MB`;
  return `${(bytes / 1e9).toFixed(1)} GB`;
}

export const plural = (n, one, many = `${one}s`) => `${n.toLocaleString('en')} ${n === 1 ? one : many}`;
