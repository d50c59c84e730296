#pragma once

#include "module/document/document_kind.h"

namespace stockbook {

// Goods issues: an audit takes each line out of its batch.
extern const DocumentKind issue;

}  // namespace stockbook
