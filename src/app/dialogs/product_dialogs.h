#pragma once

#include "app/dialogs/dialog.h"

namespace stockbook {

// "P1  螺丝 M6 镀锌"
std::string product_caption(Host& host, const Value& product_id);

// The products, under a search box that narrows them down as the clerk types.
class ProductSearchDialog : public Dialog {
protected:
    ProductSearchDialog(Host& host, std::string_view name, std::string_view title, Size size,
                        DataWidget::Settings settings);

    void open() override;

    d_dw_ancestor dw_search;

private:
    void search(std::string_view text);
};

class ProductPicker final : public ProductSearchDialog {
public:
    ProductPicker(Host& host, std::shared_ptr<d_dw_ancestor> caller);

private:
    bool answer() override;

    std::shared_ptr<d_dw_ancestor> caller_;
    StaticText st_hint;
};

// Where products are viewed, added and changed. None is ever deleted or given another code: stock refers to it.
class ProductWindow final : public ProductSearchDialog {
public:
    explicit ProductWindow(Host& host);

private:
    void open() override;
    void add();
    Verdict typed(const RowRef& product, std::string_view column);
    bool answer() override;
    void check(const RowRef& product);
    bool closequery() override;

    uo_superbutton cb_add;
    StaticText st_hint;
};

// Rows about one product: its batches, its prices or its stock.
class ProductListDialog final : public Dialog {
public:
    struct Values {
        std::string_view title;
        std::string_view dataobject;
        // Null for a dialog that only shows.
        d_dw_ancestor::AnswerEvent d_dw_ancestor::*event = nullptr;
    };

    // The last of the retrieval's arguments is the product.
    ProductListDialog(Host& host, std::string_view name, const Values& values, std::shared_ptr<d_dw_ancestor> caller,
                      Record arguments);

private:
    void open() override;
    bool answer() override;

    Values values_;
    std::shared_ptr<d_dw_ancestor> caller_;
    Record arguments_;
    StaticText st_product;
    StaticText st_hint;
};

}  // namespace stockbook
