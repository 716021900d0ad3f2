// Records of the service as the page reads them. Fields the page does not
// read are left out; a successful response may still lack any of them.

export interface User {
  email: string;
}

export interface ReleaseSummary {
  platform: string;
  channel: string;
  version: string;
}

export interface AppRecord {
  id: string | number;
  slug: string;
  name: string;
  iconUrl?: string | null;
  latest?: ReleaseSummary[];
}

export interface Release {
  url: string;
  sha256: string;
  fileName: string;
  version: string;
}

export interface MonthUsage {
  usedCredits?: number;
  requests?: number;
}

export interface UsageEntry {
  model: string;
  credits: number;
  at: string;
}

export interface AiUsage {
  totalRemainingCredits?: number;
  monthlyAllowanceCredits?: number;
  allowanceRemainingCredits?: number;
  resetsAt?: string;
  walletCredits?: number;
  thisMonth?: MonthUsage;
  recent?: UsageEntry[];
}
