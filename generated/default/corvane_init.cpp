/*
 * Hands the runtime the registered functions and the title's entry point.
 */
#include "generated/corvane_init.h"

#include <vector>

#include "guest/startup.h"

rex::PPCImageInfo corvane_init() {
  // Static because the returned info points into it; filled on the first call only.
  static const std::vector<rex::runtime::FunctionRecord> table = rex::runtime::RegisteredFunctions();
  rex::PPCImageInfo info;
  info.functions = table.data();
  info.function_count = table.size();
  info.entry_point = guest::kTitleEntry;
  return info;
}
