import type { AiUsage, UsageEntry } from '../../lib/types';

// The usage figures with every missing piece read as zero or an empty list, so
// a response that lacks a number, thisMonth or recent still draws a page.
export interface UsageFigures {
  totalRemainingCredits: number;
  monthlyAllowanceCredits: number;
  allowanceRemainingCredits: number;
  resetsAt: string | null;
  walletCredits: number;
  usedCredits: number;
  requests: number;
  recent: UsageEntry[];
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const isRecord = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object';

export function readUsage(usage: AiUsage | null | undefined): UsageFigures {
  const u: Record<string, unknown> = isRecord(usage) ? (usage as Record<string, unknown>) : {};
  const month = isRecord(u.thisMonth) ? u.thisMonth : {};
  const recent = Array.isArray(u.recent) ? u.recent.filter(isRecord) : [];
  return {
    totalRemainingCredits: num(u.totalRemainingCredits),
    monthlyAllowanceCredits: num(u.monthlyAllowanceCredits),
    allowanceRemainingCredits: num(u.allowanceRemainingCredits),
    resetsAt: typeof u.resetsAt === 'string' ? u.resetsAt : null,
    walletCredits: num(u.walletCredits),
    usedCredits: num(month.usedCredits),
    requests: num(month.requests),
    recent: recent.map((entry) => ({
      model: typeof entry.model === 'string' ? entry.model : '',
      credits: num(entry.credits),
      at: typeof entry.at === 'string' ? entry.at : '',
    })),
  };
}

// The part of the allowance that is left, in whole per cent (halves upwards),
// at most 100; 0 when there is no allowance.
export function allowanceShare(remaining: number, allowance: number): number {
  if (!(allowance > 0)) return 0;
  return Math.min(100, Math.max(0, Math.round((remaining / allowance) * 100)));
}
