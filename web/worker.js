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
// The most a file grows by at once: doubling, up to this step.
const MAX_GROWTH_BYTES = 256 << 20;

// Every instance runs the same code: compile it once, so that the code the
// engine has optimised for one file is there for the next.
const instantiate = WebAssembly.instantiate;
let compiled = null;
WebAssembly.instantiate = async (source, imports) => {
  if (source instanceof WebAssembly.Module) return instantiate(source, imports);
  compiled ??= await WebAssembly.compile(source);
  return { module: compiled, instance: await instantiate(compiled, imports) };
};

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
  const [program, pieces] = await Promise.all([
    createTamsel({ noInitialRun: true, stdout: (byte) => printed.push(byte), stderr: () => {} }),
    readPieces(file),
  ]);
  const fs = program.FS;
  fs.mkdir(FOLDER);
  fs.chdir(FOLDER);
  writePieces(fs, file.name, pieces);
  const unwatch = watchFiles(fs, id, file.size);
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

async function readPieces(file) {
  const pieces = [];
  for (let at = 0; at < file.size; at += PIECE_BYTES) {
    pieces.push(new Uint8Array(await file.slice(at, at + PIECE_BYTES).arrayBuffer()));
  }
  return pieces;
}

function writePieces(fs, name, pieces) {
  const stream = fs.open(name, 'w');
  for (const piece of pieces) fs.write(stream, piece, 0, piece.length);
  fs.close(stream);
}

// The file's bytes as a Blob, made of pieces of the in-memory file, which
// is dropped with the instance.
function copyOut(fs, name) {
  const node = fs.lookupPath(`${FOLDER}/${name}`).node;
  const parts = [];
  for (let at = 0; at < node.usedBytes; at += PIECE_BYTES) {
    parts.push(node.contents.subarray(at, Math.min(node.usedBytes, at + PIECE_BYTES)));
  }
  return new Blob(parts, { type: 'application/postscript' });
}

// The program runs in one go, so its progress is told from inside its
// reads of the GIF and its writes of files. The writes also grow the file
// by doubling: the file system's own step past 1 MiB is an eighth, each
// step a copy of the whole file. Returns the function that stops watching.
function watchFiles(fs, id, size) {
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
  fs.write = function (stream, buffer, offset, length, position, ...rest) {
    reserve(stream.node, (position ?? stream.position) + length);
    const count = write.call(this, stream, buffer, offset, length, position, ...rest);
    if (inFolder(stream)) written += count;
    report();
    return count;
  };
  return () => Object.assign(fs, { read, write });
}

// Room for `end` bytes in a file of the in-memory file system, whose
// `contents` has room for more than its `usedBytes`.
function reserve(node, end) {
  const room = node.contents;
  if (!(room instanceof Uint8Array) || end <= room.length) return;
  const grown = new Uint8Array(Math.max(end, room.length + Math.min(room.length, MAX_GROWTH_BYTES)));
  grown.set(room.subarray(0, node.usedBytes));
  node.contents = grown;
}
