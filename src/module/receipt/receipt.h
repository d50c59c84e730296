#pragma once

#include "module/document/document_kind.h"

namespace stockbook {

// Goods receipts: an audit adds each line to the depot's stock.
extern const DocumentKind receipt;

}  // namespace stockbook
