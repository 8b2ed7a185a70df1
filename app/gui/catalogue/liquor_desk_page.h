#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "base/catalogue/liquor_desk.h"
#include "gui/kit/deferred_redraw.h"
#include "gui/shell/page_context.h"

class FilterChip;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// "Wines & spirits": the header (title, "New sale", the branch, refresh), the standing line, the
// error line, the tab chips of the user's role and the selected tab's content, all drawn from
// the LiquorDesk model. Every action opens a business action form; a success reloads the desk.
class LiquorDeskPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *Title = "Wines & spirits";
    static constexpr const char *StandingLine =
        "Bottle accuracy. Clear stock accountability. Local workspace data updates across tills after synchronisation.";

    explicit LiquorDeskPage(const PageContext &context, QWidget *parent = nullptr);

    LiquorDesk &desk() { return *m_desk; }
    QComboBox *branchChoice() const { return m_branch; }
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *newSaleButton() const { return m_newSale; }
    QLabel *errorLabel() const { return m_error; }
    QProgressBar *progressBar() const { return m_progress; }
    FilterChip *tabChip(const QString &tab) const { return m_chips.value(tab); }
    QWidget *content() const { return m_content; }
    // The button of that text in the shown tab, when there is one (the first of several).
    QPushButton *contentButton(const QString &text) const;

private:
    QWidget *header();
    void redraw();
    void fillBranches();
    void showTab();
    QWidget *overview();
    QWidget *drinks();
    QWidget *packs();
    QWidget *counts();
    QWidget *losses();
    QWidget *reorder();
    QWidget *shiftControl();
    QWidget *branchPolicy();
    QWidget *countCard(const Json &count);
    QWidget *topProducts();

    PageContext m_context;
    LiquorDesk *m_desk = nullptr;
    DeferredRedraw m_redraw;
    QSet<QString> m_expanded;  // counts shown with their lines
    QComboBox *m_branch = nullptr;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_newSale = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QHash<QString, FilterChip *> m_chips;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
};
