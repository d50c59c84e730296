#pragma once

#include <map>
#include <memory>

#include "platform/value.h"

namespace stockbook {

class d_dw_ancestor;

// What a window is opened with. Each opener says which members it sets.
struct st_parms {
    // The DataWidget that takes a dialog's answer, or the list that a maintenance window pages through.
    std::shared_ptr<d_dw_ancestor> dw;
    bool booleanparm = false;
    Value stringparm;
    // From index 1. An element that was not set reads as NULL.
    std::map<int, Value> stringarr;
};

}  // namespace stockbook
