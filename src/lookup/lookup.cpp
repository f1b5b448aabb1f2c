// The index lookup and the entry display (placeholder).
#include "lookup/lookup.h"

namespace zelk {

int RunLookup(LookupContext& ctx) { (void)ctx; return 1; }
void DrawEntry(LookupContext& ctx, uint32_t m, uint32_t s) { (void)ctx, (void)m, (void)s; }
int PageCheck(LookupContext& ctx) { (void)ctx; return 1; }

}  // namespace zelk
