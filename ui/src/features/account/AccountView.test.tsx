import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { AccountView } from './AccountView';

function setup(changePassword = vi.fn<(c: string, n: string) => Promise<unknown>>().mockResolvedValue({})) {
  const onSignOut = vi.fn();
  render(<AccountView email="ada@example.com" changePassword={changePassword} onSignOut={onSignOut} />);
  const user = userEvent.setup();
  const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
  const fill = async (current: string, next: string, confirm: string) => {
    for (const [label, value] of [
      ['Current password', current],
      ['New password', next],
      ['Confirm new password', confirm],
    ] as const) {
      await user.clear(field(label));
      if (value) await user.type(field(label), value);
    }
    await user.click(screen.getByRole('button', { name: 'Change password' }));
  };
  return { changePassword, onSignOut, user, field, fill };
}

describe('password change', () => {
  it.each([
    ['a short password, even when the confirmation differs too', '1234567', 'other', 'New password must be at least 8 characters.'],
    ['a mismatched confirmation', 'correct horse', 'correct hors', "New passwords don't match."],
    ['four emoji (eight UTF-16 units), counted as four characters', '\u{1F600}'.repeat(4), '\u{1F600}'.repeat(4), 'New password must be at least 8 characters.'],
  ])('refuses %s without asking the service', async (_name, next, confirm, text) => {
    const { changePassword, fill } = setup();
    await fill('old', next, confirm);
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(changePassword).not.toHaveBeenCalled();
  });

  it('does not submit while a field is empty', async () => {
    const { changePassword, fill } = setup();
    await fill('', 'correct horse', 'correct horse');
    expect(changePassword).not.toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('saves once, then empties the fields and shows success until the next submission', async () => {
    let finish: () => void = () => {};
    const changePassword = vi.fn(() => new Promise<unknown>((resolve) => (finish = () => resolve({}))));
    const { fill, field, user } = setup(changePassword);
    await fill('same-as-new', 'same-as-new', 'same-as-new');

    const saving = screen.getByRole('button', { name: 'Saving…' });
    // Waiting, it keeps the focus: aria-disabled, not disabled.
    expect(saving).toHaveAttribute('aria-disabled', 'true');
    expect(saving).toHaveFocus();
    expect(field('New password')).toBeEnabled();
    await user.click(saving);
    expect(changePassword).toHaveBeenCalledTimes(1);
    expect(changePassword).toHaveBeenCalledWith('same-as-new', 'same-as-new');

    await act(async () => finish());
    expect(screen.getByRole('status')).toHaveTextContent('Password changed.');
    expect(['Current password', 'New password', 'Confirm new password'].map((l) => field(l).value)).toEqual(['', '', '']);

    await fill('x', 'short', 'short');
    expect(screen.queryByText('Password changed.')).toBeNull();
  });

  it.each([
    ['the service\u2019s message', new Error('Current password is incorrect'), 'Current password is incorrect'],
    ['the fallback', 'no message', 'Failed to change password'],
  ])('shows %s after a failure and keeps what was typed', async (_name, failure, text) => {
    const { fill, field } = setup(vi.fn().mockRejectedValue(failure));
    await fill('wrong', 'correct horse', 'correct horse');
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    expect(field('Current password').value).toBe('wrong');
    expect(screen.getByRole('button', { name: 'Change password' })).toBeEnabled();
  });
});

describe('sign-out', () => {
  it('signs out only after confirmation', async () => {
    const { onSignOut, user } = setup();
    expect(screen.getByText('ada@example.com')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    const dialog = screen.getByRole('dialog', { name: 'Sign out?' });
    expect(dialog).toHaveTextContent("You'll need to sign in again to install apps or manage your plan.");
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onSignOut).not.toHaveBeenCalled();

    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    await user.click(screen.getAllByRole('button', { name: 'Sign out' }).at(-1)!);
    expect(onSignOut).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
