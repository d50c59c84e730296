#pragma once

#include <span>

#include "module/document/document_kind.h"

namespace stockbook {

// Receipts, issues, transfers and stock-takes.
std::span<const DocumentKind* const> document_kinds();

// One of the module's windows, ready for Desktop::open. Null for a name that is not the module's, and for a window
// that needs a parameter and was given none.
std::shared_ptr<Window> make_module_window(Host& host, std::string_view name, const st_parms& parms);

}  // namespace stockbook
