/*
 * Lets a clerk enter a line by the pack. The one-row form starts from the price and quantity
 * passed in, work_out refills them as pack columns are typed, and accepting raises
 * ue_packuint_input on the caller with the form.
 */
#include "app/dialogs/pack_unit_dialog.h"

#include "app/columns.h"
#include "app/dialogs/product_dialogs.h"

namespace stockbook {
namespace {

Definition pack_form() {
    using namespace columns;
    return {.fields_per_line = 3,
            .columns = {quantity("packs", "件数").editable(), quantity("pack_size", "每件数量").editable(),
                        money("pack_price", "每件价格").editable(), quantity("qty", "数量").editable(),
                        money("price", "单价").editable()}};
}

}  // namespace

PackUnitDialog::PackUnitDialog(Host& its_host, st_parms parms)
    : Dialog(its_host, "w_packunit_input", "按包装单位录入", {2200, 0}, pack_form(), {}),
      parms_(std::move(parms)),
      st_product(*this, "st_product", "", StaticText::Style::sunken) {
    // accepttext comes before work_out, which reads the cells back from the row and is not given
    // the typed data.
    dw_list.itemchanged = [this](const RowRef& form, std::string_view column, const Value& /*data*/) {
        dw_list.accepttext();
        work_out(form, column);
        return Verdict::accept;
    };
    arrange_around_list(st_product);
}

void PackUnitDialog::open() {
    st_product.text = product_caption(host, trimmed(parms_.stringparm.text()));
    const RowRef form = dw_list.insertrow();
    form.set("price", Decimal::parse_stored(parms_.stringarr[1].text()));
    form.set("qty", Decimal::parse_stored(parms_.stringarr[2].text()));
    dw_list.setfocus();
}

void PackUnitDialog::work_out(const RowRef& form, std::string_view typed_column) {
    const auto size = form["pack_size"].decimal();
    // An empty or zero pack size leaves quantity and price as they are, and keeps the division
    // below from dividing by zero.
    if (!size || *size == 0) return;
    const auto packs = form["packs"].decimal();
    const auto pack_price = form["pack_price"].decimal();
    // 3 packs of 12 give a quantity of 36. Typing qty or price directly matches neither test, so
    // that entry stands until a pack column changes.
    if (packs && (typed_column == "packs" || typed_column == "pack_size")) form.set("qty", *packs * *size);
    // A pack price of 10 for 12 pieces gives 0.83 when gi_price_num is 2.
    if (pack_price && (typed_column == "pack_price" || typed_column == "pack_size")) {
        form.set("price", (*pack_price / *size).rounded(host.globals().gi_price_num));
    }
}

bool PackUnitDialog::answer() {
    if (parms_.dw) parms_.dw->raise(&d_dw_ancestor::ue_packuint_input, dw_list);
    return true;
}

}  // namespace stockbook
