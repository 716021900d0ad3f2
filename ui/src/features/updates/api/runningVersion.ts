// The version of the running launcher, as the host reports it.
export { getVersion } from '../../../lib/host';
