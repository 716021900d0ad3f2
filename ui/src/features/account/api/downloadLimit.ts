import { setDownloadLimit } from '../../../lib/host';

// Gives the host the download speed limit: bytes per second, 0 for none.
export const sendDownloadLimit = (bytesPerSecond: number | null): Promise<null> => setDownloadLimit(bytesPerSecond ?? 0);
