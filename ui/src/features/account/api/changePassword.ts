import { apiRequest } from '../../../lib/api';

// Changes the signed-in user's password; rejects with the service's message
// (a wrong current password included) and never touches the session.
export async function changePassword(currentPassword: string, newPassword: string): Promise<void> {
  await apiRequest('/api/account/password', {
    method: 'POST',
    body: JSON.stringify({ currentPassword, newPassword }),
  });
}
