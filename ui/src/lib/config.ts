// The service's origin, fixed when the page is built (scripts/build passes the
// same value the host is built with).
export const serviceBaseUrl: string = import.meta.env.VITE_SERVICE_BASE_URL ?? 'http://127.0.0.1:8787';

// The launcher's custom URL scheme.
export const scheme = 'corvane';
