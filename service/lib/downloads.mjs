// Serving the apps' files the way a real release host does: a strong ETag,
// `Accept-Ranges: bytes`, and `206 Partial Content` for one `Range` of bytes
// (honouring `If-Range`), so that a launcher can resume a download it lost.
// Tests can cut or stall a transfer after a given number of body bytes, and
// read how many body bytes each file has been sent.
import { CORS_HEADERS, send } from './http.mjs';

// The ETag of a file is its digest's beginning: it changes with the content
// and only with it.
export const etagOf = (sha256) => `"${sha256.slice(0, 32)}"`;

// The one byte range of a `Range` header as [first, last] within `size`:
// null when the header is absent or not a single bytes range (served whole,
// as RFC 9110 allows), 'unsatisfiable' when it starts at or past the end.
export function parseRange(header, size) {
  if (typeof header !== 'string') return null;
  const match = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!match || (match[1] === '' && match[2] === '')) return null;
  if (match[1] === '') {
    // A suffix: the last N bytes.
    const length = Number(match[2]);
    if (length === 0) return 'unsatisfiable';
    return [Math.max(0, size - length), size - 1];
  }
  const first = Number(match[1]);
  const last = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  if (first >= size) return 'unsatisfiable';
  if (last < first) return null;
  return [first, last];
}

// Download behaviour the tests set: whether ranges are offered at all, and a
// cut ('cut' closes the connection, 'stall' stops sending and holds it open)
// after `afterBytes` body bytes of a response, for the next transfer only or
// for every one.
export function defaultDownloadMode() {
  return { ranges: true, fault: null };
}

export class DownloadCounters {
  #sent = new Map();
  add(path, bytes) {
    this.#sent.set(path, (this.#sent.get(path) ?? 0) + bytes);
  }
  snapshot() {
    return Object.fromEntries(this.#sent);
  }
  clear() {
    this.#sent.clear();
  }
}

const SLICE = 64 * 1024;

// Writes `body` in slices, respecting back-pressure, and stops after `limit`
// bytes; resolves with the number of bytes handed to the socket.
async function writeSlices(res, body, limit, counters, path) {
  let sent = 0;
  while (sent < limit) {
    if (res.destroyed) break;
    const slice = body.subarray(sent, Math.min(limit, sent + SLICE));
    const drained = res.write(slice);
    sent += slice.length;
    counters.add(path, slice.length);
    if (!drained) await new Promise((resolve) => {
      const done = () => {
        res.off('drain', done);
        res.off('close', done);
        resolve();
      };
      res.on('drain', done);
      res.on('close', done);
    });
  }
  return sent;
}

// Serves `file` ({ content, sha256 }) at `path` for `req`. `mode` is the
// state's download mode; a one-off fault is used up by the transfer it hits.
export async function serveDownload(req, res, path, file, mode, counters) {
  const size = file.content.length;
  const etag = etagOf(file.sha256);
  const headers = { ...CORS_HEADERS, 'Content-Type': 'application/octet-stream', ETag: etag };
  if (mode.ranges) headers['Accept-Ranges'] = 'bytes';

  let range = mode.ranges ? parseRange(req.headers.range, size) : null;
  // If-Range: the range holds only for the file the client already has part
  // of; for anything else the whole current file is sent.
  const ifRange = req.headers['if-range'];
  if (range !== null && ifRange !== undefined && ifRange !== etag) range = null;
  if (range === 'unsatisfiable') {
    return send(res, 416, '', { ...headers, 'Content-Range': `bytes */${size}` });
  }

  const [first, last] = range ?? [0, size - 1];
  const body = file.content.subarray(first, last + 1);
  if (range) headers['Content-Range'] = `bytes ${first}-${last}/${size}`;
  headers['Content-Length'] = String(body.length);
  res.writeHead(range ? 206 : 200, headers);
  // A HEAD gets the head alone: no body counted, no fault used up.
  if (req.method === 'HEAD') return res.end();

  const fault = mode.fault;
  if (fault && !fault.every) mode.fault = null;
  if (!fault || fault.afterBytes >= body.length) {
    await writeSlices(res, body, body.length, counters, path);
    return res.end();
  }
  await writeSlices(res, body, fault.afterBytes, counters, path);
  if (fault.action === 'stall') {
    // Held open until the client gives up or the service closes.
    return;
  }
  // Let the bytes already written leave before the connection is cut.
  await new Promise((resolve) => setTimeout(resolve, 50));
  res.destroy();
}
