// The text a screen shows for a failed action. Service and network failures are
// Errors that carry their message (an empty one included, which screens show as
// no line at all); host commands fail with a plain string that is not meant for
// the user, so those, like anything else without a message, get the screen's
// own fixed text.
export function errorText(error: unknown, fallback: string): string {
  if (error instanceof Error && typeof error.message === 'string') return error.message;
  return fallback;
}
