// The one rule for a new password's length, shared by sign-up and the
// password change: at least 8 characters, counted as the user sees them
// (code points, so an emoji is one character, not two UTF-16 units).
export const MIN_PASSWORD_LENGTH = 8;

export const passwordLength = (text: string) => [...text].length;

export const isTooShort = (password: string) => passwordLength(password) < MIN_PASSWORD_LENGTH;
