// The host's updater: whether a newer launcher is published (the check reads
// and verifies the service's signed manifest), and installing the one found,
// named by the handle the check gave it.
export { checkLauncherUpdate, downloadAndInstallUpdate } from '../../../lib/host';
export type { AvailableUpdate } from '../../../lib/host';
