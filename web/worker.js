// SPDX-License-Identifier: MIT
// The page's worker: runs the program on one file at a time, as
// `tamsel [SWITCH...] [OPTION...] NAME` in an empty folder, and hands back what it
// printed, the reason it gave on standard error, its exit status, every
// file it left there and the picture the file holds, as the program drew
// it; on request, it packs files into one .zip (zip.js).
//
// Each file gets a fresh instance of the module: the program keeps its
// switch and the grey levels in globals, so an instance that had run once
// would convert the next file with the last one's state.
'use strict';

const FOLDER = '/work';
// Files in the folder are lists of pieces of this size. A file then grows
// without being copied, and leaves as a Blob of its pieces, none of them
// near the 2 GiB that browsers refuse in a single view (Blob, crypto.subtle).
const PIECE_BYTES = 1 << 20;
// The GIF is read in slices of this size, each cut into pieces.
const READ_BYTES = 64 << 20;
// The page asks for the file it will convert first to be read ahead, when
// it is chosen; one as large as this is held until then, a larger one not.
const AHEAD_BYTES = 64 << 20;
const PROGRESS_INTERVAL_MS = 200;

// Every instance runs the same code: compile it once, so that the code the
// engine has optimised for one file is there for the next.
const instantiate = WebAssembly.instantiate;
let compiled = null;
WebAssembly.instantiate = async (source, imports) => {
  if (source instanceof WebAssembly.Module) return instantiate(source, imports);
  compiled ??= await WebAssembly.compile(source);
  return { module: compiled, instance: await instantiate(compiled, imports) };
};

// The instance for the next file, started while the worker waits.
let next = startInstance();

function startInstance() {
  const printed = [];
  const reasons = [];
  return createTamsel({ noInitialRun: true, stdout: (byte) => printed.push(byte), stderr: (byte) => reasons.push(byte) })
    .then((program) => ({ program, printed, reasons }));
}

// The pieces of the file read ahead, a promise; null for none.
let ahead = null;

let queue = Promise.resolve();
self.onmessage = (event) => {
  const job = event.data;
  if (job.type === 'read ahead') {
    ahead = job.file && job.file.size <= AHEAD_BYTES ? readPieces(job.file) : null;
    // A failed read is told when the file is converted.
    ahead?.catch(() => {});
    return;
  }
  if (job.type === 'zip') {
    // After the files it holds, in the same queue.
    queue = queue.then(() => zipArchive(job.files)).then(
      ({ blob, reason }) => self.postMessage({ id: job.id, type: 'zip', blob, reason }),
      (error) => self.postMessage({ id: job.id, type: 'zip', blob: null, reason: String(error) }));
    return;
  }
  queue = queue.then(() => convert(job)).catch((error) => {
    self.postMessage({ id: job.id, type: 'done', status: null, failure: String(error) });
  });
};

async function convert({ id, file, words, readAhead }) {
  self.postMessage({ id, type: 'start' });
  const read = (readAhead && ahead) || readPieces(file);
  if (readAhead) ahead = null;
  try {
    const [instance, pieces] = await Promise.all([next, read]);
    run(id, file, words, instance, pieces);
  } finally {
    next = startInstance();
  }
}

function run(id, file, words, { program, printed, reasons }, pieces) {
  const fs = program.FS;
  const folder = pieceFileSystem(fs);
  fs.mkdir(FOLDER);
  fs.mount(folder, {}, FOLDER);
  fs.chdir(FOLDER);
  folder.adopt(fs.lookupPath(FOLDER).node, file.name, pieces, file.size);
  const unwatch = watchFiles(fs, id, file.size);
  let status = null;
  let failure = null;
  program._tamsel_keep_pictures();
  try {
    status = program.callMain([...words, file.name]);
  } catch (error) {
    // Not an exit of the program: the runtime itself gave up.
    failure = String(error);
  }
  unwatch();
  const messages = new TextDecoder().decode(new Uint8Array(printed));
  const reason = new TextDecoder().decode(new Uint8Array(reasons));
  // The writer names the type of what it wrote, for the run's switches,
  // and its kind, as its extension.
  const type = program.UTF8ToString(program._tamsel_mime_type());
  const kind = program.UTF8ToString(program._tamsel_file_extension());
  const files = fs.readdir(FOLDER)
    .filter((name) => name !== '.' && name !== '..' && name !== file.name)
    .map((name) => {
      const pieces = piecesOf(fs.lookupPath(`${FOLDER}/${name}`).node);
      return { name, blob: new Blob(pieces, { type }) };
    });
  const picture = failure === null ? pictureOf(program) : null;
  self.postMessage({ id, type: 'done', status, failure, messages, reason, files, kind, picture },
    picture ? [picture.pixels.buffer] : []);
}

// The picture the file of the run's last image holds, as the program kept
// it, or null where that image left no file whole: its size, and the
// size and RGBA pixels it is shown at.
function pictureOf(program) {
  const width = program._tamsel_picture_width();
  const height = program._tamsel_picture_height();
  if (!width || !height) return null;
  const shownWidth = program._tamsel_shown_width();
  const shownHeight = program._tamsel_shown_height();
  const at = program._tamsel_shown_pixels();
  const pixels = program.HEAPU8.slice(at, at + shownWidth * shownHeight * 4);
  return { width, height, shownWidth, shownHeight, pixels };
}

async function readPieces(file) {
  const pieces = [];
  for (let at = 0; at < file.size; at += READ_BYTES) {
    const slice = await file.slice(at, at + READ_BYTES).arrayBuffer();
    for (let from = 0; from < slice.byteLength; from += PIECE_BYTES) {
      pieces.push(new Uint8Array(slice, from, Math.min(PIECE_BYTES, slice.byteLength - from)));
    }
  }
  return pieces;
}

// A file's bytes, piece by piece; a piece never written is zeros.
function piecesOf(node) {
  const parts = [];
  for (let at = 0, i = 0; at < node.size; at += PIECE_BYTES, i++) {
    const length = Math.min(PIECE_BYTES, node.size - at);
    parts.push(node.pieces[i]?.subarray(0, length) ?? new Uint8Array(length));
  }
  return parts;
}

// The folder's file system: one directory of files made of pieces, every
// byte of a piece past the file's end zero, so that a file cut short and
// grown again shows zeros there.
function pieceFileSystem(fs) {
  const DIR_MODE = 0o040777;
  const FILE_MODE = 0o100666;
  const ENOENT = 44;
  const EPERM = 63;
  const EINVAL = 28;
  const refuse = () => { throw new fs.ErrnoError(EPERM); };

  const makeNode = (parent, name, mode) => {
    const node = fs.createNode(parent, name, mode, 0);
    node.node_ops = nodeOps;
    node.stream_ops = streamOps;
    node.timestamp = Date.now();
    if (fs.isDir(mode)) {
      node.contents = {};
    } else {
      node.pieces = [];
      node.size = 0;
    }
    if (parent) parent.contents[name] = node;
    return node;
  };

  // Bytes from `from` on are dropped: pieces past the end go, the rest of
  // the last one is zeroed.
  const cut = (node, from) => {
    const keep = Math.ceil(from / PIECE_BYTES);
    node.pieces.length = Math.min(node.pieces.length, keep);
    const last = node.pieces[keep - 1];
    if (last && from % PIECE_BYTES) node.pieces[keep - 1] = whole(last).fill(0, from % PIECE_BYTES);
  };
  // A piece of full size: the last piece of a GIF read in may be short.
  const whole = (piece) => {
    if (piece.length === PIECE_BYTES) return piece;
    const grown = new Uint8Array(PIECE_BYTES);
    grown.set(piece);
    return grown;
  };
  const bytesOf = (buffer, offset, length) => new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length);

  const nodeOps = {
    getattr: (node) => ({
      dev: 1, ino: node.id, mode: node.mode, nlink: 1, uid: 0, gid: 0, rdev: 0,
      size: fs.isDir(node.mode) ? 4096 : node.size,
      atime: new Date(node.timestamp), mtime: new Date(node.timestamp), ctime: new Date(node.timestamp),
      blksize: 4096, blocks: Math.ceil((fs.isDir(node.mode) ? 4096 : node.size) / 4096),
    }),
    setattr: (node, attr) => {
      if (attr.mode !== undefined) node.mode = attr.mode;
      if (attr.timestamp !== undefined) node.timestamp = attr.timestamp;
      if (attr.size !== undefined) {
        if (attr.size < node.size) cut(node, attr.size);
        node.size = attr.size;
      }
    },
    lookup: () => { throw new fs.ErrnoError(ENOENT); },
    mknod: (parent, name, mode) => makeNode(parent, name, mode),
    readdir: (node) => ['.', '..', ...Object.keys(node.contents)],
    unlink: (parent, name) => { delete parent.contents[name]; },
    rmdir: refuse,
    rename: refuse,
    symlink: refuse,
    readlink: refuse,
  };

  const streamOps = {
    read: (stream, buffer, offset, length, position) => {
      const node = stream.node;
      const count = Math.max(0, Math.min(length, node.size - position));
      const to = bytesOf(buffer, offset, count);
      for (let done = 0; done < count;) {
        const at = position + done;
        const piece = node.pieces[Math.floor(at / PIECE_BYTES)];
        const from = at % PIECE_BYTES;
        const step = Math.min(count - done, PIECE_BYTES - from);
        if (piece) to.set(piece.subarray(from, from + step), done);
        else to.fill(0, done, done + step);
        done += step;
      }
      return count;
    },
    write: (stream, buffer, offset, length, position) => {
      const node = stream.node;
      const from = bytesOf(buffer, offset, length);
      for (let done = 0; done < length;) {
        const at = position + done;
        const index = Math.floor(at / PIECE_BYTES);
        const piece = node.pieces[index] = node.pieces[index] ? whole(node.pieces[index]) : new Uint8Array(PIECE_BYTES);
        const into = at % PIECE_BYTES;
        const step = Math.min(length - done, PIECE_BYTES - into);
        piece.set(from.subarray(done, done + step), into);
        done += step;
      }
      node.size = Math.max(node.size, position + length);
      node.timestamp = Date.now();
      return length;
    },
    llseek: (stream, offset, whence) => {
      const base = [0, stream.position, stream.node.size][whence];
      if (base === undefined || base + offset < 0) throw new fs.ErrnoError(EINVAL);
      return base + offset;
    },
  };

  return {
    mount: () => makeNode(null, '/', DIR_MODE),
    // Makes a file of pieces already read.
    adopt(folder, name, pieces, size) {
      const node = makeNode(folder, name, FILE_MODE);
      node.pieces = pieces;
      node.size = size;
    },
  };
}

// The program runs in one go, so its progress is told from inside its
// reads of the GIF and its writes of files. Returns the function that
// stops watching.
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
  fs.write = function (stream, ...rest) {
    const count = write.call(this, stream, ...rest);
    if (inFolder(stream)) written += count;
    report();
    return count;
  };
  return () => Object.assign(fs, { read, write });
}
