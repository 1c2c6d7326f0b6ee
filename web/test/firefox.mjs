// Debian's Firefox ESR driven through WebDriver BiDi, the protocol it serves itself when started with
// --remote-debugging-port: no driver program and no browser build of anyone else's. A profile of its
// own saves every download into a folder without asking, and sends whatever Firefox asks of the
// network to a closed port on this machine, so that it reaches nothing beyond it.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function findFirefox() {
  if (process.env.FIREFOX) return process.env.FIREFOX;
  for (const name of ['firefox-esr', 'firefox']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  return null;
}

const preferences = {
  'browser.download.folderList': 2,
  'browser.download.useDownloadDir': true,
  'browser.download.always_ask_before_handling_new_types': false,
  'browser.download.start_downloads_in_tmp_dir': false,
  'browser.download.panel.shown': true,
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1', 'network.proxy.http_port': 9,
  'network.proxy.ssl': '127.0.0.1', 'network.proxy.ssl_port': 9,
  'network.proxy.socks': '127.0.0.1', 'network.proxy.socks_port': 9,
  'network.proxy.socks_remote_dns': true,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'app.update.enabled': false,
  'app.normandy.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.enabled': false,
  'browser.newtabpage.enabled': false,
  'extensions.update.enabled': false,
  'services.settings.server': 'http://127.0.0.1:9/',
};

// A started Firefox: { session, downloads: its download folder, close() }.
export async function launchFirefox() {
  const executable = findFirefox();
  if (!executable) throw new Error('no firefox-esr on PATH; set FIREFOX');
  const profile = mkdtempSync(join(tmpdir(), 'kelbar-firefox-'));
  const downloads = join(profile, 'downloads');
  const prefs = { ...preferences, 'browser.download.dir': downloads };
  writeFileSync(join(profile, 'user.js'), Object.entries(prefs).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
  const child = spawn(executable, ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1' } });
  const address = await new Promise((resolve, reject) => {
    let said = '';
    child.stderr.on('data', (chunk) => {
      said += chunk;
      const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(said);
      if (found) resolve(found[1]);
    });
    child.on('exit', (code) => reject(new Error(`firefox ended (${code}) before it listened: ${said}`)));
    child.on('error', reject);
  });
  const session = await BiDi.connect(`${address}/session`);
  await session.send('session.new', { capabilities: {} });
  return {
    session,
    downloads,
    close: async () => {
      await session.send('browser.close', {}).catch(() => {});
      session.socket.close();
      if (child.exitCode === null) await new Promise((resolve) => child.on('exit', resolve));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Node's own WebSocket where it has one (from Node 22 on), else the one playwright-core carries.
const WebSocketClass = globalThis.WebSocket ?? (await import('playwright-core/lib/utilsBundle')).ws;

// Commands and their answers over one WebSocket.
class BiDi {
  static async connect(url) {
    const socket = new WebSocketClass(url);
    await new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = () => reject(new Error(`cannot reach ${url}`));
    });
    return new BiDi(socket);
  }

  constructor(socket) {
    this.socket = socket;
    this.next = 1;
    this.waiting = new Map();
    socket.onmessage = ({ data }) => {
      const message = JSON.parse(data);
      const answer = this.waiting.get(message.id);
      if (!answer) return;
      this.waiting.delete(message.id);
      if (message.type === 'error') answer.reject(new Error(`${message.error}: ${message.message}`));
      else answer.resolve(message.result);
    };
  }

  send(method, params) {
    const id = this.next++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
}

// One tab: the page's steps by roles and names, through the browser's accessibility tree.
export class Tab {
  static async open(firefox, url) {
    const { contexts } = await firefox.session.send('browsingContext.getTree', {});
    const tab = new Tab(firefox, contexts[0].context);
    await firefox.session.send('browsingContext.navigate', { context: tab.context, url, wait: 'complete' });
    return tab;
  }

  constructor(firefox, context) {
    this.session = firefox.session;
    this.downloads = firefox.downloads;
    this.context = context;
  }

  // The value of a function of no arguments, run in the page (promises awaited).
  async value(source) {
    const { result, exceptionDetails } = await this.session.send('script.callFunction',
      { functionDeclaration: source, target: { context: this.context }, awaitPromise: true, resultOwnership: 'none' });
    if (exceptionDetails) throw new Error(exceptionDetails.text);
    return result.value;
  }

  // Waits until the function's value is truthy, checking again and again with no time limit of its own.
  async until(source) {
    while (!(await this.value(source))) await new Promise((resolve) => setTimeout(resolve, 50));
  }

  // The one element of this role (any, when null) and accessible name.
  async byRole(role, name) {
    const { nodes } = await this.session.send('browsingContext.locateNodes',
      { context: this.context, locator: { type: 'accessibility', value: role ? { role, name } : { name } } });
    if (nodes.length !== 1) throw new Error(`${nodes.length} elements of role ${role} named ${name}`);
    return nodes[0];
  }

  // The file chooser that the label of this name is for: Firefox names the chooser itself by what it
  // holds ("No files selected"), its label as the page words it.
  async chooser(name) {
    const label = await this.byRole(null, name);
    const { result } = await this.session.send('script.callFunction', { functionDeclaration: '(label) => label.control',
      target: { context: this.context }, arguments: [{ sharedId: label.sharedId }], awaitPromise: true, resultOwnership: 'root' });
    if (result.type !== 'node') throw new Error(`the label ${name} is for no chooser`);
    return result;
  }

  // A click in the middle of the element, as a mouse gives it.
  async click(node) {
    await this.session.send('input.performActions', { context: this.context, actions: [{ type: 'pointer', id: 'mouse', actions: [
      { type: 'pointerMove', x: 0, y: 0, origin: { type: 'element', element: { sharedId: node.sharedId } } },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
  }

  async setFiles(node, paths) {
    await this.session.send('input.setFiles', { context: this.context, element: { sharedId: node.sharedId }, files: paths });
  }

  // A choice of a select element by its option's value, as choosing it with the keyboard or the mouse
  // ends: the value set and a change said.
  async choose(node, value) {
    await this.session.send('script.callFunction', {
      functionDeclaration: `(select) => { select.value = ${JSON.stringify(value)}; select.dispatchEvent(new Event('change', { bubbles: true })); }`,
      target: { context: this.context }, arguments: [{ sharedId: node.sharedId }], awaitPromise: true });
  }

  // The name of the one file saved in the download folder, once it is whole (no .part beside it).
  async saved() {
    for (;;) {
      let names = [];
      try {
        names = readdirSync(this.downloads);
      } catch {}
      if (names.length === 1 && !names[0].endsWith('.part')) return join(this.downloads, names[0]);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}
