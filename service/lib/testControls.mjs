// Control endpoints for tests, under /__test/. They exist only when the
// service was started with --test-controls (or the startService option): a
// normal run never lets a request reshape the catalogue or the update files.
import { readJsonBody, sendError, sendJson } from './http.mjs';

const TEST_CONTROL_MAX_BODY = 16 << 20;

export async function handleTestControl(req, res, path, service) {
  if (req.method === 'GET' && path === '/__test/requests') {
    return sendJson(res, 200, { requests: service.requests });
  }
  if (req.method === 'GET' && path === '/__test/downloads') {
    return sendJson(res, 200, { sent: service.downloadBytesSent() });
  }
  if (req.method !== 'POST') return sendError(res, 405, 'Use POST for test controls');
  // A published release carries its file (a real installer, some MiB in Base64).
  const body = await readJsonBody(req, TEST_CONTROL_MAX_BODY);
  switch (path) {
    case '/__test/reset':
      service.reset();
      return sendJson(res, 200, { ok: true });
    case '/__test/requests/clear':
      service.requests.length = 0;
      return sendJson(res, 200, { ok: true });
    case '/__test/apps':
      service.setAppsMode(body);
      return sendJson(res, 200, { ok: true });
    case '/__test/downloads':
      service.setDownloadMode(body);
      return sendJson(res, 200, { ok: true });
    case '/__test/downloads/clear':
      service.clearDownloadCounters();
      return sendJson(res, 200, { ok: true });
    case '/__test/outage':
      service.setOutage(body);
      return sendJson(res, 200, { ok: true });
    case '/__test/withdraw':
      service.withdrawApp(body);
      return sendJson(res, 200, { ok: true });
    case '/__test/app-release':
      return sendJson(res, 200, service.publishAppRelease(body));
    case '/__test/launcher-release': {
      const file = typeof body.fileBase64 === 'string' ? Buffer.from(body.fileBase64, 'base64') : undefined;
      return sendJson(res, 200, await service.publishLauncherRelease({ ...body, file }));
    }
    case '/__test/launcher-release/clear':
      service.clearLauncherRelease();
      return sendJson(res, 200, { ok: true });
    case '/__test/changelog':
      service.setChangelog(body);
      return sendJson(res, 200, { ok: true });
    case '/__test/token':
      return sendJson(res, 200, { token: service.issueToken(body.email) });
    default:
      return sendError(res, 404, `No test control ${path}`);
  }
}
