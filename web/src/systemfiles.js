// Files that macOS and Windows make for their own use and put into the archives and folders people
// send (resource forks, folder views, thumbnails): never weather files, and left out of the list.

export function isSystemFile(path) {
  const parts = path.split(/[\\/]/);
  const last = parts.at(-1);
  return parts.includes('__MACOSX') || last.startsWith('._') || /^(\.DS_Store|Thumbs\.db|desktop\.ini)$/i.test(last);
}
