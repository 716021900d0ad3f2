// The host's download commands for one app, named by its slug: how its
// download stands in this launcher process, what an unfinished one kept on
// disk, and stopping it. Installing itself is in install.ts.
export { cancelDownload, downloadState, partialDownload } from '../../../lib/host';
export type { DownloadState, PartialDownload } from '../../../lib/host';
