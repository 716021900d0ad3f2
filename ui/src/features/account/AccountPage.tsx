// Placeholder until the account page lands.
export function AccountPage() {
  return <h1 className="page-heading">Account</h1>;
}
