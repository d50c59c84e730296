#pragma once

#include "module/host/base_controls.h"

namespace stockbook {

struct HeadersAndLines {
    d_dw_ancestor& headers;
    d_dw_ancestor& lines;
};

// The answer to a host's order picker: gives the issue a line for each line of the selected orders that it does not
// hold yet, and the last order's vendor. The picker's lines are retrieved by order number.
void copy_orders(Host& host, HeadersAndLines orders, HeadersAndLines issue);

}  // namespace stockbook
