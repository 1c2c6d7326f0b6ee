// Names and words the page uses, as pure functions: the four layouts, the names of converted files,
// and what the page says of a file. Tested without a browser.

export const layouts = [
  { number: 1, name: 'Liant/RM' },
  { number: 2, name: 'Microway' },
  { number: 3, name: 'Microsoft' },
  { number: 4, name: 'Lahey' },
];

export function layoutText(number) {
  const layout = layouts.find((l) => l.number === number);
  return layout ? `layout ${number} (${layout.name})` : `layout ${number}`;
}

// "EUGENE 1987.WTH" in layout 3 becomes "EUGENE 1987-layout3.WTH". Names are kept apart ignoring
// letter case, as Windows and macOS do, by a number before the extension.
export function outputNames(inputNames, layout) {
  const taken = new Set();
  return inputNames.map((input) => {
    const dot = input.lastIndexOf('.');
    const stem = dot > 0 ? input.slice(0, dot) : input;
    const extension = dot > 0 ? input.slice(dot) : '.wth';
    let name = `${stem}-layout${layout}${extension}`;
    for (let n = 2; taken.has(name.toLowerCase()); ++n) name = `${stem}-layout${layout} (${n})${extension}`;
    taken.add(name.toLowerCase());
    return name;
  });
}

// What the page says of an inspected file, in kelbar-inspect's words.
export function verdict(inspection) {
  if (inspection.tooLong) return 'not a weather file: longer than 16 MiB';
  if (inspection.problem) return `could not be read: ${inspection.problem}`;
  if (inspection.whole) return `${layoutText(inspection.whole)}, 24 whole records`;
  if (inspection.leadMatch)
    return `not whole: it starts as ${layoutText(inspection.leadMatch)}, and record ${inspection.failedRecord} fails there: ${inspection.fault}`;
  if (inspection.leadBytes) return `matches no layout: its first bytes are ${inspection.leadBytes}`;
  return 'matches no layout: it is shorter than the 4 lead bytes';
}

// kelbar's message in what it printed: its lines after the banner's two, without the empty ones,
// the header summary and the stop message.
const summaryLabels = ['Weather Name:', 'Year:', 'Latitude:', 'Longitude:', 'Time Zone:', 'File Type:'];
export function consoleMessage(consoleText) {
  return consoleText
    .split('\r\n')
    .slice(2)
    .map((line) => line.trim())
    .filter((line) => line !== '' && line !== 'Stop - Program terminated.')
    .filter((line) => !summaryLabels.some((label) => line.startsWith(label)))
    .join(' ');
}
