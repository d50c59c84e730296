#pragma once

#include "module/document/document_kind.h"

namespace stockbook {

// Counting sheets: an audit replaces the book quantity and cost of each line's batch by the counted ones.
extern const DocumentKind stocktake;

}  // namespace stockbook
