import { apiRequest } from '../../../lib/api';
import type { AiUsage } from '../../../lib/types';

// The signed-in user's AI credits: allowance, wallet, this month and recent
// charges. Any field may be missing; usage.ts reads it defensively.
export const fetchAiUsage = () => apiRequest<AiUsage>('/api/me/ai');
