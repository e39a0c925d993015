// SPDX-License-Identifier: MIT
// A .zip archive of files that are Blobs, for the page's "Download all":
// the browser's own CompressionStream('deflate-raw') compresses each file,
// and this writes the archive's headers and each file's CRC-32, as the
// .ZIP file format (PKWARE's APPNOTE.TXT) lays them out.
// Without its Zip64 extension: an archive it cannot hold is refused.
'use strict';

const zipArchive = (() => {
  const LOCAL_HEADER = 0x04034b50;
  const CENTRAL_HEADER = 0x02014b50;
  const END_OF_CENTRAL_DIRECTORY = 0x06054b50;
  const VERSION_NEEDED = 20;            // 2.0: deflate
  const VERSION_MADE_BY = (3 << 8) | 20;  // on Unix, so that the mode below counts
  const FILE_MODE = 0o100644;           // a plain file, rw-r--r--
  const FLAG_UTF8_NAME = 1 << 11;
  const METHOD_DEFLATE = 8;
  const LIMIT = 0xffffffff;             // sizes and offsets have 32 bits
  const MOST_ENTRIES = 0xffff;

  // CRC-32 as zip uses it (the reflected polynomial 0xEDB88320).
  const crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }

  async function crcOf(stream) {
    let crc = 0xffffffff;
    for (const reader = stream.getReader(); ;) {
      const { done, value } = await reader.read();
      if (done) return (crc ^ 0xffffffff) >>> 0;
      for (let i = 0; i < value.length; i++) crc = crcTable[(crc ^ value[i]) & 0xff] ^ (crc >>> 8);
    }
  }

  // The date and time in MS-DOS's form, local time, to two seconds.
  function dosDateTime(date) {
    const year = Math.max(1980, date.getFullYear());
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  // Little-endian fields of 2 and 4 bytes, then the name.
  function header(fields, name) {
    const size = fields.reduce((sum, [bytes]) => sum + bytes, 0);
    const out = new Uint8Array(size + name.length);
    const view = new DataView(out.buffer);
    let at = 0;
    for (const [bytes, value] of fields) {
      if (bytes === 2) view.setUint16(at, value, true);
      else view.setUint32(at, value, true);
      at += bytes;
    }
    out.set(name, at);
    return out;
  }

  // The archive of these { name, blob } as a Blob, or null with the reason
  // when it would need Zip64. Names are UTF-8, and say so.
  return async function zipArchive(files, when = new Date()) {
    if (files.length > MOST_ENTRIES) return { blob: null, reason: 'too many files for one .zip' };
    const { time, date } = dosDateTime(when);
    const parts = [];
    const central = [];
    let offset = 0;
    for (const { name, blob } of files) {
      if (blob.size >= LIMIT) return { blob: null, reason: `${name} is too large for a .zip` };
      const [forCrc, forDeflate] = blob.stream().tee();
      const [crc, deflated] = await Promise.all([
        crcOf(forCrc),
        new Response(forDeflate.pipeThrough(new CompressionStream('deflate-raw'))).blob(),
      ]);
      const nameBytes = new TextEncoder().encode(name);
      const common = [
        [2, VERSION_NEEDED], [2, FLAG_UTF8_NAME], [2, METHOD_DEFLATE], [2, time], [2, date],
        [4, crc], [4, deflated.size], [4, blob.size], [2, nameBytes.length], [2, 0],
      ];
      const local = header([[4, LOCAL_HEADER], ...common], nameBytes);
      central.push(header([
        [4, CENTRAL_HEADER], [2, VERSION_MADE_BY], ...common,
        [2, 0], [2, 0], [2, 0], [4, (FILE_MODE << 16) >>> 0], [4, offset],
      ], nameBytes));
      parts.push(local, deflated);
      offset += local.length + deflated.size;
      if (offset >= LIMIT) return { blob: null, reason: 'the files are too large together for one .zip' };
    }
    const centralSize = central.reduce((sum, entry) => sum + entry.length, 0);
    if (offset + centralSize >= LIMIT) return { blob: null, reason: 'the files are too large together for one .zip' };
    const end = header([
      [4, END_OF_CENTRAL_DIRECTORY], [2, 0], [2, 0], [2, files.length], [2, files.length],
      [4, centralSize], [4, offset], [2, 0],
    ], new Uint8Array(0));
    return { blob: new Blob([...parts, ...central, end], { type: 'application/zip' }), reason: '' };
  };
})();
