// The page's worker: runs the program on one file at a time, as
// `tamsel [SWITCH...] NAME` in an empty folder, and hands back what it
// printed, its exit status and every file it left there.
//
// Each file gets a fresh instance of the module: the program keeps its
// switch and the grey levels in globals, so an instance that had run once
// would convert the next file with the last one's state.
'use strict';

// Bytes per piece when a file is copied in or out. Browsers refuse a single
// view of more than 2 GiB (Blob, crypto.subtle), and pieces keep the copies
// small.
const PIECE_BYTES = 64 << 20;
const PROGRESS_INTERVAL_MS = 200;
const FOLDER = '/work';

let queue = Promise.resolve();
self.onmessage = (event) => {
  const job = event.data;
  queue = queue.then(() => convert(job)).catch((error) => {
    self.postMessage({ id: job.id, type: 'done', status: null, failure: String(error) });
  });
};

async function convert({ id, file, switches }) {
  self.postMessage({ id, type: 'start' });
  const printed = [];
  const program = await createTamsel({
    noInitialRun: true,
    stdout: (byte) => printed.push(byte),
    stderr: () => {},
  });
  const fs = program.FS;
  fs.mkdir(FOLDER);
  fs.chdir(FOLDER);
  await copyIn(fs, file);
  const unwatch = watchProgress(fs, id, file.size);
  let status = null;
  let failure = null;
  try {
    status = program.callMain([...switches, file.name]);
  } catch (error) {
    // Not an exit of the program: the runtime itself gave up.
    failure = String(error);
  }
  unwatch();
  const messages = new TextDecoder().decode(new Uint8Array(printed));
  const files = fs.readdir(FOLDER)
    .filter((name) => name !== '.' && name !== '..' && name !== file.name)
    .map((name) => ({ name, blob: copyOut(fs, name) }));
  self.postMessage({ id, type: 'done', status, failure, messages, files });
}

async function copyIn(fs, file) {
  const stream = fs.open(file.name, 'w');
  for (let at = 0; at < file.size; at += PIECE_BYTES) {
    const piece = new Uint8Array(await file.slice(at, at + PIECE_BYTES).arrayBuffer());
    fs.write(stream, piece, 0, piece.length);
  }
  fs.close(stream);
}

function copyOut(fs, name) {
  const size = fs.stat(name).size;
  const stream = fs.open(name, 'r');
  const parts = [];
  for (let at = 0; at < size; at += PIECE_BYTES) {
    const piece = new Uint8Array(Math.min(PIECE_BYTES, size - at));
    fs.read(stream, piece, 0, piece.length, at);
    parts.push(new Blob([piece]));
  }
  fs.close(stream);
  return new Blob(parts, { type: 'application/postscript' });
}

// The program runs in one go, so its progress is told from inside its
// reads of the GIF and its writes of files.
// Returns the function that stops watching.
function watchProgress(fs, id, size) {
  const inFolder = (stream) => stream.path.startsWith(`${FOLDER}/`);
  const { read, write } = fs;
  let readBytes = 0;
  let written = 0;
  let last = performance.now();
  const report = () => {
    const now = performance.now();
    if (now - last < PROGRESS_INTERVAL_MS) return;
    last = now;
    self.postMessage({ id, type: 'progress', read: readBytes, size, written });
  };
  fs.read = function (stream, ...rest) {
    const count = read.call(this, stream, ...rest);
    if (inFolder(stream)) readBytes = stream.position;
    report();
    return count;
  };
  fs.write = function (stream, ...rest) {
    const count = write.call(this, stream, ...rest);
    if (inFolder(stream)) written += count;
    report();
    return count;
  };
  return () => Object.assign(fs, { read, write });
}
