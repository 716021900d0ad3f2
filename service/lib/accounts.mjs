// Accounts and session tokens, kept in memory for the life of the process.
import { randomBytes, scryptSync, timingSafeEqual } from 'node:crypto';

export const DEMO_EMAIL = 'demo@corvane.dev';
export const DEMO_PASSWORD = 'corvane-demo';

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function hashPassword(password, salt = randomBytes(16)) {
  return { salt, hash: scryptSync(password, salt, 32) };
}

function passwordMatches(account, password) {
  const { hash } = hashPassword(password, account.salt);
  return timingSafeEqual(hash, account.hash);
}

export class AccountError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

export class Accounts {
  #byEmail = new Map();
  #tokens = new Map();
  #nextId = 1;

  constructor() {
    this.register(DEMO_EMAIL, DEMO_PASSWORD, 'Demo User');
  }

  // E-mail addresses are compared without regard to letter case, as people type them.
  #find(email) {
    return this.#byEmail.get(String(email).trim().toLowerCase());
  }

  register(email, password, name) {
    if (typeof email !== 'string' || !EMAIL_SHAPE.test(email.trim())) {
      throw new AccountError(400, 'Enter a valid email address');
    }
    if (typeof password !== 'string' || password.length < 8) {
      throw new AccountError(400, 'Password must be at least 8 characters');
    }
    if (this.#find(email)) throw new AccountError(409, 'An account with this email already exists');
    const cleanEmail = email.trim();
    const account = {
      id: this.#nextId++,
      email: cleanEmail,
      name: typeof name === 'string' && name.trim() ? name.trim() : cleanEmail.split('@')[0],
      createdAt: new Date().toISOString(),
      ...hashPassword(password),
    };
    this.#byEmail.set(cleanEmail.toLowerCase(), account);
    return account;
  }

  login(email, password) {
    if (typeof email !== 'string' || typeof password !== 'string' || !email || !password) {
      throw new AccountError(400, 'Email and password are required');
    }
    const account = this.#find(email);
    if (!account || !passwordMatches(account, password)) {
      throw new AccountError(401, 'Invalid email or password');
    }
    return account;
  }

  changePassword(account, currentPassword, newPassword) {
    if (typeof currentPassword !== 'string' || !passwordMatches(account, currentPassword)) {
      throw new AccountError(400, 'Current password is incorrect');
    }
    if (typeof newPassword !== 'string' || newPassword.length < 8) {
      throw new AccountError(400, 'New password must be at least 8 characters');
    }
    Object.assign(account, hashPassword(newPassword));
  }

  issueToken(account) {
    const token = `cv_${randomBytes(24).toString('base64url')}`;
    this.#tokens.set(token, account.email.toLowerCase());
    return token;
  }

  accountForToken(token) {
    if (!token) return null;
    const key = this.#tokens.get(token);
    return key ? (this.#byEmail.get(key) ?? null) : null;
  }

  accountByEmail(email) {
    return this.#find(email) ?? null;
  }

  demoAccount() {
    return this.#find(DEMO_EMAIL);
  }
}

// The user record as the service hands it out: never the password material.
export function publicUser(account) {
  return { id: account.id, email: account.email, name: account.name, createdAt: account.createdAt };
}
