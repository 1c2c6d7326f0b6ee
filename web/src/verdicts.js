// One verdict per file, drawn from one source: kelbar's core, which gives each file's words for any
// layout chosen and, after Convert, its outcome. The page has words of its own only for what only
// the page does: archives, names it refuses, files the browser could not read, and the kinds of
// file a browser is handed by mistake. The row, the summary and the CSV report all say these.
import { plural } from './names.js';

// Each state's icon, beside its badge's words and never instead of them; in the order the summary
// counts them.
export const icons = {
  converted: '✓', ready: '✓', already: '=', failed: '!', damaged: '!', damagedArchive: '!', notWeather: '×', tooLarge: '×', refused: '×',
  notOpened: '×', leftOut: '×', unreadable: '!',
};

// The badges of the states the page finds itself: from the core at start-up, but for those of
// archives and names, which only the page has.
export const pageBadges = { damagedArchive: 'Damaged archive', notOpened: 'Not opened', leftOut: 'Left out' };

// The entries of an archive left out as a whole, of one kind (leftOutKind): one row says how many,
// why and what to do; count is how many files it stands for.
export function leftOutVerdict({ archive, leftOut: { kind, count } }) {
  const one = count === 1, n = plural(count, 'file'), are = one ? 'is' : 'are', them = one ? 'it' : 'them';
  const sentences = {
    notWeather: `${n} in ${archive} ${one ? 'is not a weather file' : 'are not weather files'}: left out.`,
    large: `${n} in ${archive} ${are} far larger than a weather file: left out, not taken out of the archive.`,
    encrypted: `${n} in ${archive} ${are} encrypted: unpack the archive with its password first, then choose ${them}.`,
    nested: `${n} in ${archive} ${are} ${one ? 'an archive' : 'archives'} inside the archive: unpack ${them} first and choose ${them} on ${one ? 'its' : 'their'} own.`,
  };
  const sentence = sentences[kind] ?? `${n} in ${archive} ${are} compressed with ${kind.slice('method:'.length)}, which this page cannot unpack: unpack the archive with 7-Zip or the system's unpacker first, then choose ${them}.`;
  return { state: 'leftOut', badge: pageBadges.leftOut, sentence, from: null, count };
}

// A damaged archive, and what of it could be read.
export const damagedArchiveSentence = (read) => (read
  ? `This zip archive is damaged or cut short. The ${read === 1 ? 'file' : plural(read, 'file')} before the damage could be read and ${read === 1 ? 'is' : 'are'} listed here; what came after is lost. Copy the archive again from its source to have the rest.`
  : 'This zip archive is damaged or cut short, and none of its files could be read. Copy it again from its source.');

export const unreadableSentence = 'The browser could not read it: it was moved, deleted or changed after it was chosen, is open in another program, or is a folder. Choose the file itself again.';

const kinds = {
  empty: 'The file is empty. Choose the weather file itself; a QEB-2 weather file is about 150 KB.',
  text: 'This is a text file, not a weather file. Choose the binary .wth file that QEB-2 reads.',
  png: 'This is a PNG image, not a weather file. Choose the .wth file that QEB-2 reads.',
  jpeg: 'This is a JPEG image, not a weather file. Choose the .wth file that QEB-2 reads.',
  pdf: 'This is a PDF document, not a weather file. Choose the .wth file that QEB-2 reads.',
  gzip: 'This is a gzip archive. Unpack it first, then choose the weather file inside.',
  zip: 'This zip archive could not be opened: it is damaged or cut short. Copy it again from its source.',
};

const own = (state, sentence) => ({ state, badge: pageBadges[state], sentence, from: null });

// The verdict on a file as it stands, for the layout chosen (to, or null while none is chosen):
// { state, badge, sentence, leftOut, from }, from being the layout a conversion reads it as.
export function verdictOf(file, to) {
  const i = file.inspection;
  if (file.archiveDamage) return own('damagedArchive', damagedArchiveSentence(file.archiveDamage.read));
  if (file.leftOut) return leftOutVerdict(file);
  // An archive's entry is not unpacked; a file chosen by a name the page will not carry is not opened.
  if (file.refusal) return own(file.archive ? 'refused' : 'notOpened', file.refusal);
  if (i?.unreadable) return own('unreadable', unreadableSentence);
  if (i?.lost) return own('unreadable', i.lost);
  const v = to && i.whole === to ? i.already : i.verdict;
  if (v.state === 'notWeather' && kinds[file.kind]) return { ...v, sentence: kinds[file.kind] };
  return v;
}

const lower = (text) => text[0].toLowerCase() + text.slice(1);

// "3 converted · 1 already in layout 3 · 2 damaged": each state's count and its badge's words, in
// the order of the icons; a row that stands for several files counts them all.
export function summaryText(verdicts) {
  const counts = new Map();
  for (const v of verdicts) {
    const seen = counts.get(v.state);
    counts.set(v.state, { n: (seen?.n ?? 0) + (v.count ?? 1), badge: v.badge });
  }
  return Object.keys(icons).filter((state) => counts.has(state)).map((state) => {
    const { n, badge } = counts.get(state);
    const words = lower(badge);
    return plural(n, words, { notWeather: 'not weather files', damagedArchive: 'damaged archives' }[state] ?? words);
  }).join(' · ');
}

// Why Convert cannot start, or '' when it can. verdicts: of the files not yet done; anyDone: some
// are. The first Convert needs a file to convert; after it, a file already in the layout added
// later is enough, to be put in the download beside the rest.
export function convertBlocked(verdicts, to, anyDone = false) {
  if (verdicts.length === 0 && !anyDone) return 'Add weather files to convert.';
  if (!to) return 'Choose the layout your QEB-2 build reads.';
  if (anyDone) return verdicts.some((v) => v.state === 'ready' || v.state === 'already') ? '' : 'Everything in the list is done.';  // not shown: the summary says it
  if (!verdicts.some((v) => v.state === 'ready')) return `No file here can be converted to layout ${to}: ${summaryText(verdicts)}.`;
  return '';
}
