#pragma once

#include "module/document/document.h"

namespace stockbook {

// A button that writes a document: one unit of work, one notice, and one entry in the operation log.
struct DocumentAction {
    // Empty where none is needed.
    std::string_view right;
    std::string_view logged_as;
    std::string_view success = "保存成功!";
    std::string_view failure = "保存失败!";
};

// The frame of the twelve document windows. A role derives from it; a kind comes in as values and rules.
class DocumentWindow : public HostedWindow {
protected:
    // An action that the user has no right to is not a failure: whatever asked for it goes on.
    enum class Outcome { done, denied, stopped };

    static constexpr DocumentAction entry_save{.logged_as = "新增"};
    static constexpr DocumentAction modify_save{.right = "modify", .logged_as = "修改"};

    DocumentWindow(Host& host, const DocumentKind& its_kind, const DocumentWindowValues& its_values,
                   std::string_view lines_name, const DocumentAction& save_action);

    // One row for each document that the window pages through.
    virtual DataStore& pages() { return dw_master; }
    // Fetches the document of the current page.
    virtual void show_page() { retrieve_lines(); }
    void retrieve_lines();
    void of_update_rule();

    Outcome save();
    // Runs `work` under the action's right and reports how it went.
    Outcome perform(const DocumentAction& action, const std::function<void(Step& step)>& work);
    // Commits the work of the action that is performed, with its entry in the operation log.
    void commit(UnitOfWork& work);
    // Runs the steps under the lock, each with its own failure text.
    static void run_steps(const std::vector<StockStep>& steps, Step& step);
    // Replaces header and lines by what is stored. Where it throws, the lines stay as they are.
    void reload_document();

    bool closequery() override;
    void after_action() override { document->keep_total(); }

    const DocumentKind& kind;
    const DocumentWindowValues& values;
    uo_superbutton cb_product;
    uo_superbutton cb_exit;
    uo_superbutton cb_save;
    uo_superbutton cb_check;
    uo_superbutton cb_print;
    uo_superbutton cb_next;
    uo_superbutton cb_pre;
    TrackBar htb_1;
    d_dw_ancestor dw_product;
    d_dw_ancestor dw_master;
    const std::unique_ptr<Document> document;
    // The lines on screen are not the document's, because they could not be retrieved.
    bool lines_missing() const { return lines_missing_; }
    // Under a unit of work: whether the database shows that nothing in it has changed since the lines were read, so
    // that the lines, once put back, are those stored.
    bool lines_unchanged_since_read();
    void lines_read();

private:
    // An action whose COMMIT may or may not have taken.
    struct Doubt {
        CommitInDoubt commit;
        std::string_view action;
        Value number;
        long writes;
    };

    // How an action whose COMMIT went unanswered ended, once it is known.
    struct Settled {
        bool took_effect;
        bool edited_since;
        std::string_view action;
    };

    void audit();
    void validate(std::string_view audited_notice);
    void stamp_and_commit(UnitOfWork& work);
    bool went_through_before(const DocumentAction& action);
    // Nothing when no action on this document is in doubt. Shows the document as stored where the action took
    // effect, and throws CommitInDoubt while the server stays away.
    std::optional<Settled> settle_doubt();
    // Before the edits on screen are let go: false while the fate of an action stays unknown, and where the clerk
    // must see the document as it was stored.
    bool doubt_settled();
    static std::string took_effect_notice(const Settled& settled);
    long writes() const { return dw_master.writes() + dw_product.writes(); }

    void next();
    void previous();
    void step_to(int page);
    bool go_to(int page);
    bool leave_document();
    void print();
    // Where there is no document to act on, the status line says so.
    bool has_document();

    DocumentAction save_action_;
    const DocumentAction* performing_ = nullptr;
    bool lines_missing_ = false;
    std::optional<ContentMark> lines_mark_;
    std::optional<Doubt> doubt_;
};

}  // namespace stockbook
