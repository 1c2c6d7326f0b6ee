// What the page's benchmarks read of the browser's memory, from /proc.
import { readFileSync, readdirSync } from 'node:fs';

// The memory of the browser, every process of it (they all descend from this one): the sum of their
// proportional set sizes, so that memory they share counts once, and the part of it in the browser's
// own process (which holds the Blobs) and in its renderers (the page, its rows and its workers). In
// bytes.
export function browserMemory() {
  const children = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(pid)]);
    } catch {}  // gone meanwhile
  }
  const memory = { total: 0, browser: 0, renderers: 0 };
  for (let queue = [...(children.get(process.pid) ?? [])]; queue.length;) {
    const pid = queue.shift();
    queue.push(...(children.get(pid) ?? []));
    try {
      const bytes = 1024 * Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
      // Chromium rewrites its processes' command lines, the arguments joined by blanks.
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      memory.total += bytes;
      if (command.includes('--type=renderer')) memory.renderers += bytes;
      else if (!command.includes('--type=')) memory.browser += bytes;
    } catch {}
  }
  return memory;
}
