import { ApiError } from './api';

// The text to show for a failed action. A failure with a message shows that
// message, even an empty one (which the screens draw as no error line); a
// failure without one (a host command's plain-text rejection, for example)
// shows the screen's own fallback text.
export function failureMessage(failure: unknown, fallback: string): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'object' && failure !== null && 'message' in failure && typeof failure.message === 'string') {
    return failure.message;
  }
  return fallback;
}

// The service refused the request for want of a valid session (401): the
// screen that shows it offers to sign in again, since trying again cannot help.
export function isSessionRefused(failure: unknown): boolean {
  return failure instanceof ApiError && failure.status === 401;
}
