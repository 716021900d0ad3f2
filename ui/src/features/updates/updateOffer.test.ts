import { afterEach, describe, expect, it } from 'vitest';

import { installFakeBridge, json, stubFetch } from '../../test/fakeBridge';
import { fetchUpdateOffer, forgetKeptUpdateForTests, installOfferedUpdate } from './updateOffer';

const update = { handle: 7, currentVersion: '0.4.0', version: '0.5.0', date: null, body: null, rawJson: {} };

function host(found: unknown = update) {
  return installFakeBridge({
    'updater.check': () => found,
    'app.version': () => '0.4.0',
    'updater.download_and_install': () => {
      throw 'signature mismatch';
    },
  });
}

afterEach(() => forgetKeptUpdateForTests());

describe('fetchUpdateOffer', () => {
  it.each([
    ['0.4.0', false],
    ['0.4', false],
    ['0.4.1', true],
    ['0.5.0', true],
    ['v1.0.0', false],
    ['', false],
    [41, false],
    [undefined, false],
  ])('minimumVersion %j makes the offer mandatory: %s', async (minimumVersion, mandatory) => {
    host();
    stubFetch({ '/launcher/latest.json': () => json({ version: '0.5.0', minimumVersion }) });
    expect(await fetchUpdateOffer()).toEqual({ version: '0.5.0', mandatory, installing: false });
  });

  it('offers nothing without a newer release and then never reads the manifest', async () => {
    host(null);
    const fetchMock = stubFetch({ '/launcher/latest.json': () => json({ minimumVersion: '9.0.0' }) });
    expect(await fetchUpdateOffer()).toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('offers nothing when the host check fails', async () => {
    installFakeBridge({ 'updater.check': () => Promise.reject('network down') });
    expect(await fetchUpdateOffer()).toBeNull();
  });

  it.each([
    ['a network failure', () => Promise.reject(new TypeError('Load failed'))],
    ['a body that is not JSON', () => json('<html>oops</html>', 500)],
    ['a JSON null body', () => json('null')],
  ])('stays optional after %s', async (_name, answer) => {
    host();
    stubFetch({ '/launcher/latest.json': answer });
    expect(await fetchUpdateOffer()).toEqual({ version: '0.5.0', mandatory: false, installing: false });
  });

  it('stays optional when the running version cannot be had', async () => {
    installFakeBridge({ 'updater.check': () => update });
    stubFetch({ '/launcher/latest.json': () => json({ minimumVersion: '9.0.0' }) });
    expect((await fetchUpdateOffer())?.mandatory).toBe(false);
  });

  it('reads the manifest with a plain GET and no credentials', async () => {
    host();
    const fetchMock = stubFetch({ '/launcher/latest.json': () => json({}) });
    await fetchUpdateOffer();
    expect(fetchMock).toHaveBeenCalledWith('http://127.0.0.1:8787/launcher/latest.json');
  });
});

describe('installOfferedUpdate', () => {
  it('installs the kept update by its handle and passes a failure on', async () => {
    const bridge = host();
    stubFetch({});
    await installOfferedUpdate();
    expect(bridge.invoke).not.toHaveBeenCalledWith('updater.download_and_install', expect.anything());

    await fetchUpdateOffer();
    await expect(installOfferedUpdate()).rejects.toBe('signature mismatch');
    expect(bridge.invoke).toHaveBeenCalledWith('updater.download_and_install', { handle: 7 });
  });
});
