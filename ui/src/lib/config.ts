// The service's origin, fixed when the page is built: the value the host is
// built with (build/page/.env, written by CMake).
const configured = import.meta.env.VITE_SERVICE_BASE_URL;
if (!configured) throw new Error('VITE_SERVICE_BASE_URL is not set: run scripts/build first, or set it');
export const serviceBaseUrl: string = configured;

// The launcher's custom URL scheme.
export const scheme = 'corvane';
