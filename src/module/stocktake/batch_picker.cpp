/*
 * Lists a product's batches in one depot and answers the caller with the grid itself, whose
 * selected rows carry the choice. Opening fills the labels and the grid and sets the wanted
 * quantity to 0. Confirming by button or double click passes the user's own selection on, unless
 * that quantity is above 0, when rows are first selected from the top to cover it.
 */
#include "module/stocktake/batch_picker.h"

#include "module/document/product.h"
#include "module/host/attempt.h"

namespace stockbook {

// `dw_1` reads `booleanparm` from `ist_parm`, not from `parms`, which has been moved from by then;
// this needs `ist_parm` to stay declared before `dw_1`.
BatchPicker::BatchPicker(Host& its_host, st_parms parms)
    : HostedWindow(its_host, "w_checkbatchno_select",
                   {.title = "选择产品批次", .width = 2263, .height = 1612, .modal = true}),
      ist_parm(std::move(parms)),
      cb_ok(*this, "cb_ok", {.text = "确定(&O)", .tooltip = "按SHIFT或CTRL键可一次选择多个批次", .is_default = true},
            [this] { ok(); }),
      dw_2(*this, "dw_2", host.sqlca(), host.dataobject("d_based_batchno_select_qty"), {}),
      st_3(*this, "st_3", "数量："),
      st_depot(*this, "st_depot", "", StaticText::Style::sunken),
      st_2(*this, "st_2", "仓库名称："),
      st_product(*this, "st_product", "", StaticText::Style::sunken),
      st_1(*this, "st_1", "产品名称："),
      dw_1(*this, host, "dw_1", "d_based_batchno_grid",
           {.ib_rowselect = true, .ib_mutiselected = ist_parm.booleanparm, .readonly = true}) {
    dw_1.doubleclicked = [this](std::string_view /*column*/) { ok(); };
    dw_2.ue_key = [this](Arrow key) { key == Arrow::up ? ue_moveup() : ue_movedown(); };
    arrange(Stack{
        Row{st_1, grow(st_product), st_2, st_depot},
        grow(dw_1),
        Row{stretch, cb_ok, stretch},
    });
}

void BatchPicker::open() {
    const Value depot_id = ist_parm.stringarr[1];
    const Value product_id = ist_parm.stringarr[2];
    if (const auto depot = look_up(host, "select name from Tdepot where depot_id = ?", {depot_id})) {
        st_depot.text = depot->front().text();
    }
    const auto product = find_product(host, product_id);
    if (product && !product->name.is_null() && !product->unit.is_null()) {
        st_product.text = product->name.text() + " " + product->model.text() + " " + product->specs.text() + " " +
                          product->unit.text();
    }
    dw_1.retrieve({depot_id, product_id});
    dw_2.insertrow().set("qty", Decimal(0));
    // Not the hidden quantity box, where a stray key would change a book quantity unseen.
    dw_1.setfocus();
}

void BatchPicker::ok() {
    const Decimal wanted = dw_2.current()["qty"].decimal().value_or(0);
    // On a shortage the window stays open, with the rows that were tried still selected.
    if (wanted > 0 && !allocate(wanted)) return desktop().notice("库存数量不足！");
    // Raised before closing, since the receiver is handed this window's own grid.
    if (ist_parm.dw) ist_parm.dw->raise(&d_dw_ancestor::ue_productselected, dw_1);
    close();
}

// Selects batches from the top until they hold the quantity, and cuts the last one down to what is still wanted.
bool BatchPicker::allocate(Decimal wanted) {
    // Past a batch of unknown quantity there is no telling what is still wanted.
    bool countable = true;
    // With batches of 5, 8 and 4 and 10 wanted, the first is taken whole, the second is cut to 5
    // and the third is left alone.
    for (const RowRef& batch : dw_1.rows()) {
        dw_1.selectrow(batch.number(), true);
        const auto held = batch["qty"].decimal();
        countable = countable && held;
        // From the first NULL quantity on, every remaining batch is selected uncut.
        if (!countable) continue;
        if (wanted <= *held) {
            batch.set("qty", wanted);
            return true;
        }
        wanted = wanted - *held;
    }
    // Running out of rows is a shortage only if every quantity was known.
    return !countable;
}

}  // namespace stockbook
