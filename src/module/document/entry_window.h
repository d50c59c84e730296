#pragma once

#include "module/document/document_window.h"

namespace stockbook {

// Begins new documents, and pages through those begun in it.
class EntryWindow : public DocumentWindow {
public:
    EntryWindow(Host& host, const DocumentKind& kind);

protected:
    // With room in the top and the bottom row for what one kind has besides.
    void arrange_with(const Layout& top, const Layout& bottom);

private:
    void open() override { begin_document(); }
    void add();
    void begin_document();

    uo_superbutton cb_add;
};

}  // namespace stockbook
