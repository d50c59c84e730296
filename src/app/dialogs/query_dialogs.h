#pragma once

#include "app/dialogs/dialog.h"

// The dialogs in which a clerk says which rows and columns of a grid she wants, and in what order.
// Each has its result once it is accepted.
namespace stockbook {

// Rows that the clerk adds and fills in.
class RowsDialog : public Dialog {
protected:
    RowsDialog(Host& host, std::string_view name, std::string_view title, Definition rows, std::string hint);

    void open() override;

private:
    uo_superbutton cb_add;
    StaticText st_hint;
};

class ConditionDialog final : public RowsDialog {
public:
    ConditionDialog(Host& host, std::string_view name, const Definition& queried);

    std::string result;

private:
    bool answer() override;
    bool refuse(int row, std::string_view column, std::string reason);

    const Definition& queried_;
};

class SortDialog final : public RowsDialog {
public:
    SortDialog(Host& host, const Definition& sorted, const SortOrder& present);

    SortOrder result;

private:
    bool answer() override;
};

class ColumnsDialog final : public Dialog {
public:
    ColumnsDialog(Host& host, const DataWidget& grid);

    std::vector<std::string> result;

private:
    void open() override { dw_list.setfocus(); }
    bool answer() override;

    StaticText st_hint;
};

}  // namespace stockbook
