import { render, screen, within } from '@testing-library/react';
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

describe('as a modal', () => {
  it('makes what appears behind it inert while open, and an older modal never makes a newer one inert', async () => {
    const user = userEvent.setup();
    render(
      <>
        <main>
          <button type="button">Behind</button>
        </main>
        <ConfirmDialog open title="First?" message="" confirmLabel="Yes" onConfirm={() => {}} onCancel={() => {}} />
      </>,
    );
    const first = screen.getByRole('dialog', { name: 'First?' }).parentElement!;
    expect(screen.getByText('Behind').closest('[inert]')).not.toBeNull();

    // Content that arrives while the first is open (a banner, a newer modal).
    const banner = document.createElement('div');
    document.body.append(banner);
    await vi.waitFor(() => expect(banner).toHaveAttribute('inert'));

    const second = render(<ConfirmDialog open title="Second?" message="" confirmLabel="Go" onConfirm={() => {}} onCancel={() => {}} />);
    const secondBox = screen.getByRole('dialog', { name: 'Second?' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(secondBox.closest('[inert]')).toBeNull();
    expect(first.closest('[inert]')).not.toBeNull();
    expect(secondBox).toContainElement(document.activeElement as HTMLElement);

    // Tab goes round the newest modal's own two buttons.
    await user.tab();
    expect(screen.getByRole('button', { name: 'Go' })).toHaveFocus();
    await user.tab();
    expect(within(secondBox).getByRole('button', { name: 'Cancel' })).toHaveFocus();

    second.unmount();
    await vi.waitFor(() => expect(first.closest('[inert]')).toBeNull());
    expect(banner).toHaveAttribute('inert');
    banner.remove();
  });
});
