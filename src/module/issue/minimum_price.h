#pragma once

#include "module/host/base_controls.h"

namespace stockbook {

// Whether every line of an issue is priced at or above its minimum under `gs_price_manager`. The first that is not
// gets a notice and the cursor. Neither the save nor the audit runs this test; it is there for a host to call.
bool of_check_price(Host& host, d_dw_ancestor& dw_product);

}  // namespace stockbook
