#pragma once

#include "module/document/document_window.h"

namespace stockbook {

// Pages through the documents that were waiting for their audit when it opened.
class AuditWindow : public DocumentWindow {
public:
    AuditWindow(Host& host, const DocumentKind& kind);

private:
    void open() override;
};

}  // namespace stockbook
