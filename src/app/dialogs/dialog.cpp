/*
 * Maps a window name to a dialog and hands it what it needs from the st_parms: the calling
 * DataWidget, the retrieval arguments and the event that carries the answer back. Four of the
 * names share ProductListDialog and differ just in title, dataobject, event and arguments.
 */
#include "app/dialogs/dialog.h"

#include "app/dialogs/pack_unit_dialog.h"
#include "app/dialogs/print_dialogs.h"
#include "app/dialogs/product_dialogs.h"

namespace stockbook {

std::shared_ptr<Dialog> make_dialog(Host& host, std::string_view name, const st_parms& parms) {
    auto stringarr = parms.stringarr;
    const auto about_product = [&](ProductListDialog::Values values, Record arguments) {
        return std::make_shared<ProductListDialog>(host, name, values, parms.dw, std::move(arguments));
    };

    if (name == "w_basew_product") return std::make_shared<ProductWindow>(host);
    if (name == "w_base_product_select") return std::make_shared<ProductPicker>(host, parms.dw);
    if (name == "w_packunit_input") return std::make_shared<PackUnitDialog>(host, parms);
    // make gives null when stringarr[1] names no document kind, so a known window name can yield
    // null too.
    if (name == "w_print") return DocumentPrintDialog::make(host, stringarr[1].text(), stringarr[2]);
    // The product goes last in the arguments, because ProductListDialog::open trims the last one
    // and builds its caption from it.
    if (name == "w_base_batchno_select") {
        return about_product({"选择产品批次", "d_batches_in_stock", &d_dw_ancestor::ue_productselected},
                             {stringarr[1], stringarr[2]});
    }
    if (name == "w_saleprice_select") {
        return about_product({"历史售价", "d_saleprice", &d_dw_ancestor::ue_priceselected}, {stringarr[2]});
    }
    // No event is given, so accepting this list closes it without telling the caller.
    if (name == "w_importprice_select") return about_product({"历史进价", "d_importprice"}, {stringarr[2]});
    if (name == "w_productshow") return about_product({"产品库存", "d_product_stock"}, {parms.stringparm});
    return nullptr;
}

}  // namespace stockbook
