#pragma once

#include "app/dialogs/dialog.h"

namespace stockbook {

// Works a line's quantity and price out from packs. Both can also be typed.
class PackUnitDialog final : public Dialog {
public:
    PackUnitDialog(Host& host, st_parms parms);

private:
    void open() override;
    void work_out(const RowRef& form, std::string_view typed_column);
    bool answer() override;

    st_parms parms_;
    StaticText st_product;
};

}  // namespace stockbook
