import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { ConfirmDialog } from './ConfirmDialog';

function setup(open = true) {
  const onConfirm = vi.fn();
  const onCancel = vi.fn();
  const view = render(
    <ConfirmDialog
      open={open}
      title="Sign out?"
      message="You'll need to sign in again."
      confirmLabel="Sign out"
      onConfirm={onConfirm}
      onCancel={onCancel}
    />,
  );
  return { onConfirm, onCancel, view };
}

describe('ConfirmDialog', () => {
  it('draws nothing while closed', () => {
    setup(false);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('confirms with its button and cancels with Cancel or the backdrop, not with a click inside', async () => {
    const user = userEvent.setup();
    const { onConfirm, onCancel } = setup();
    const dialog = screen.getByRole('dialog', { name: 'Sign out?' });

    await user.click(screen.getByText("You'll need to sign in again."));
    expect(onCancel).not.toHaveBeenCalled();

    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);

    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    await user.click(dialog.parentElement!);
    expect(onCancel).toHaveBeenCalledTimes(2);
  });
});
