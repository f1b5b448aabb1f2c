// zelk-find's name in its messages, its status for an error, and the
// failure that ends it with that status.
#pragma once

#include "query/query.h"

namespace zelk {

constexpr char kProgram[] = "zelk-find";
constexpr int kFailedStatus = 2;  // grep's status for an error

// A failure that ends zelk-find with status 2: one line, naming the file.
// The query library's failures are the same kind.
using FindError = QueryError;

// Makes a mapped file cut short end zelk-find with status 2 and
// "zelk-find: FILE: file truncated while reading" on standard error: set
// once at the start, for every file mapped after it.
void ReportCutShortAsFind();

}  // namespace zelk
