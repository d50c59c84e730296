#pragma once

#include "module/host/base_controls.h"

namespace stockbook {

// Lists every batch of a product in a depot, and hands the chosen ones to the lines of a counting sheet.
class BatchPicker final : public HostedWindow {
public:
    // `dw` takes the answer, `booleanparm` allows several batches, `stringarr` holds the depot and the product.
    BatchPicker(Host& host, st_parms parms);

private:
    void open() override;
    void ok();
    bool allocate(Decimal wanted);
    void ue_moveup() { dw_1.setrow(dw_1.getrow() - 1); }
    void ue_movedown() { dw_1.setrow(dw_1.getrow() + 1); }

    st_parms ist_parm;
    uo_superbutton cb_ok;
    // A quantity to be spread over the batches. It is hidden, as is its label.
    DataWidget dw_2;
    StaticText st_3;
    StaticText st_depot;
    StaticText st_2;
    StaticText st_product;
    StaticText st_1;
    d_dw_ancestor dw_1;
};

}  // namespace stockbook
