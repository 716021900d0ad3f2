// Believable AI credit figures for an account, computed from the clock so that
// the page always has a current month to show.

const MODELS = ['claude-sonnet-4.5', 'gpt-4.1-mini', 'claude-haiku-4.5', 'gemini-2.5-flash', 'llama-3.3-70b-instruct'];

export function aiUsageFor(account, now = new Date()) {
  const allowance = 2000;
  const used = 612.4 + (account.id % 7) * 41.5;
  const wallet = account.id === 1 ? 1250 : 0;
  const remaining = allowance - used;
  const resetsAt = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() + 1, 1, 12, 0, 0));
  const recent = MODELS.concat(MODELS.slice(0, 3)).map((model, i) => ({
    model,
    credits: Math.round((3.7 + ((i * 17) % 23) * 1.35) * 10) / 10,
    at: new Date(now.getTime() - (i * 5 + 1) * 3_600_000 - i * 420_000).toISOString(),
  }));
  return {
    totalRemainingCredits: Math.round((remaining + wallet) * 10) / 10,
    monthlyAllowanceCredits: allowance,
    allowanceRemainingCredits: Math.round(remaining * 10) / 10,
    resetsAt: resetsAt.toISOString(),
    walletCredits: wallet,
    thisMonth: { usedCredits: Math.round(used * 10) / 10, requests: 214 + (account.id % 7) * 9 },
    recent,
  };
}
