// One verdict per file, in plain words with the next step, drawn from one source: kelbar's
// inspection of the file (and, after Convert, the run and the check of its output). The row, the
// conversion's message, the summary and the CSV report all say what these functions say.
import { layoutText, plural, sizeText } from './names.js';

// Each state's badge: a short text and an icon, never colour alone; in the order the summary
// counts them.
export const badges = {
  converted: { icon: '✓', label: () => 'Converted' },
  ready: { icon: '✓', label: () => 'Ready' },
  already: { icon: '=', label: (to) => `Already in layout ${to}` },
  failed: { icon: '!', label: () => 'Not converted' },
  damaged: { icon: '!', label: () => 'Damaged' },
  notWeather: { icon: '×', label: () => 'Not a weather file' },
  tooLarge: { icon: '×', label: () => 'Too large' },
  refused: { icon: '×', label: () => 'Refused' },
  unreadable: { icon: '!', label: () => 'Unreadable' },
};

const copyAgain = 'Copy it again from its source.';
const unreadable = 'The browser could not read it: it was moved, deleted or changed after it was chosen, is open in another program, or is a folder. Choose the file itself again.';

const faults = {
  endOfFile: (n) => `Record ${n} is cut short: the file was truncated, for example by an interrupted copy. ${copyAgain}`,
  markerMismatch: (n) => `Record ${n} is damaged: its length markers do not match the layout. ${copyAgain}`,
  shortRecord: (n) => `Record ${n} is damaged: it holds fewer than the 6200 bytes of a weather record. ${copyAgain}`,
  damagedBlock: (n) => `Record ${n} is damaged: one of its blocks has a wrong length byte. ${copyAgain}`,
  readFailed: (n) => `Record ${n} could not be read. Choose the file again; if that fails, ${copyAgain.toLowerCase()}`,
};

const kinds = {
  empty: 'The file is empty. Choose the weather file itself; a QEB-2 weather file is about 150 KB.',
  text: 'This is a text file, not a weather file. Choose the binary .wth file that QEB-2 reads.',
  png: 'This is a PNG image, not a weather file. Choose the .wth file that QEB-2 reads.',
  jpeg: 'This is a JPEG image, not a weather file. Choose the .wth file that QEB-2 reads.',
  pdf: 'This is a PDF document, not a weather file. Choose the .wth file that QEB-2 reads.',
  gzip: 'This is a gzip archive. Unpack it first, then choose the weather file inside.',
  zip: 'This zip archive could not be opened: it is damaged or cut short. Copy it again from its source.',
};

// What follows the 24th record, when anything does: kelbar-inspect's finding, in plain words.
const following = {
  furtherRecord: (n) => `After the 24th record come ${n}: a further record, which a conversion leaves out.`,
  cutRecord: (n) => `After the 24th record come ${n}: a further record, cut short, which a conversion leaves out.`,
  otherBytes: (n) => `After the 24th record come ${n} that are no record; a conversion leaves them out.`,
  afterEndMarker: (n) => `The end marker is followed by ${n} more; a conversion leaves them out.`,
};
// None for "nothing", nor for a file that is not whole (after is null).
function trailingSentence({ after }) {
  return following[after?.kind]?.(plural(after.bytes, 'byte')) ?? '';
}

// The verdict on a file as it stands, for the layout chosen (to, or null while none is chosen):
// { state, badge, sentence, from }, from being the layout a conversion reads it as.
export function verdictOf(file, to, sizeLimit) {
  const i = file.inspection;
  const v = (state, sentence, from = null) => ({ state, badge: badges[state].label(to), sentence, from });
  if (file.refusal) return v('refused', file.refusal);
  if (i?.unreadable) return v('unreadable', unreadable);
  if (file.size > sizeLimit || i?.tooLong)
    return v('tooLarge', `At ${sizeText(file.size)} it is far larger than a weather file (about 150 KB), so it was not read. Choose the weather file itself.`);
  if (i.problem) return v('unreadable', `It could not be read: ${i.problem}. Choose it again.`);
  if (i.whole) {
    const rest = trailingSentence(i);
    if (i.whole === to) return v('already', `It is already in ${layoutText(to)}: use it as it is.${rest ? ` ${rest}` : ''}`);
    const ready = v('ready', `${capital(layoutText(i.whole))}, 24 whole records: ready to convert.${rest ? ` ${rest}` : ''}`, i.whole);
    // The converted file's row still says what was left out.
    if (rest) ready.leftOut = `${plural(i.after.bytes, 'byte')} after the 24th record ${i.after.bytes === 1 ? 'was' : 'were'} left out.`;
    return ready;
  }
  if (i.leadMatch) return v('damaged', `It starts as ${layoutText(i.leadMatch)}, but ${lower(faults[i.faultKind]?.(i.failedRecord) ?? faults.readFailed(i.failedRecord))}`, i.leadMatch);
  if (file.kind && kinds[file.kind]) return v('notWeather', kinds[file.kind]);
  if (!i.leadBytes) return v('notWeather', `At ${sizeText(file.size)} it is too short to be a weather file. Choose the weather file itself.`);
  return v('notWeather', `Its first bytes (${i.leadBytes}) match none of the four layouts: it is not a QEB-2 weather file, or its start is damaged. Choose the weather file itself.`);
}

const capital = (text) => text[0].toUpperCase() + text.slice(1);
const lower = (text) => text[0].toLowerCase() + text.slice(1);

// After Convert: the file's outcome. run is what the worker reported: status, console, report, the
// check of the output ({ whole, trailing }) and whether the output is offered.
// A damaged file is run too, so that kelbar's own text is at hand; its outcome is its verdict.
export function outcomeOf(verdict, run, to, outputName) {
  if (verdict.state !== 'ready') return verdict;
  const v = (state, sentence) => ({ state, badge: badges[state].label(to), sentence, from: verdict.from, outputName });
  if (run.offered) return v('converted', `Converted as ${outputName} · checked: layout ${to}, 24 whole records.${verdict.leftOut ? ` ${verdict.leftOut}` : ''}`);
  if (run.unreadable) return v('failed', unreadable);
  if (run.status === 0) return v('failed', `The converted file failed its check (${run.checkText}), so it is not offered. Please report this file.`);
  // kelbar stopped on a record: the row already says which and why, in the same words.
  const record = /Error in record\s*(\d+)/.exec(run.console)?.[1];
  if (record) return v('failed', `Record ${Number(record)} could not be read in ${layoutText(verdict.from)}. ${copyAgain}`);
  return v('failed', `kelbar could not convert it: ${run.report.replaceAll('\r\n', ' ').trim()}`);
}

// "3 converted · 1 already in layout 3 · 2 damaged": each state's count and its badge's words, in
// the order of the badges.
export function summaryText(verdicts, to) {
  const counts = new Map();
  for (const v of verdicts) counts.set(v.state, (counts.get(v.state) ?? 0) + 1);
  return Object.keys(badges).filter((state) => counts.has(state)).map((state) => {
    const words = lower(badges[state].label(to));
    return plural(counts.get(state), words, state === 'notWeather' ? 'not weather files' : words);
  }).join(' · ');
}

// Why Convert cannot start, or '' when it can.
export function convertBlocked(verdicts, to) {
  if (verdicts.length === 0) return 'Add weather files to convert.';
  if (!to) return 'Choose the layout your QEB-2 build reads.';
  if (!verdicts.some((v) => v.state === 'ready')) return `No file here can be converted to layout ${to}: ${summaryText(verdicts, to)}.`;
  return '';
}
