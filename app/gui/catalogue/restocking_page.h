#pragma once

#include <QWidget>

#include "base/catalogue/restocking.h"
#include "gui/shell/page_context.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class VirtualCardList;

// "Restocking": what to buy at or below the reorder levels, by branch and target, with the
// buying list copied as text.
class RestockingPage : public QWidget {
    Q_OBJECT
public:
    explicit RestockingPage(const PageContext &context, QWidget *parent = nullptr);
    ~RestockingPage() override;

    Restocking &model() { return *m_model; }
    QComboBox *branchChoice() const { return m_branch; }
    QComboBox *targetChoice() const { return m_target; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *copyButton() const { return m_copy; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *missingLabel() const { return m_missing; }
    QLabel *refreshedLabel() const { return m_refreshed; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *emptyLabel() const { return m_empty; }
    // One card per shown recommendation; only the cards in view exist.
    VirtualCardList *cardList() const { return m_cards; }

    // "Copy buying list": the text of the shown recommendations to the clipboard.
    void copy();

private:
    void redraw();
    QWidget *card(int row) const;

    Restocking *m_model = nullptr;
    QComboBox *m_branch = nullptr;
    QComboBox *m_target = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_copy = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_missing = nullptr;
    QLabel *m_refreshed = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_empty = nullptr;
    VirtualCardList *m_cards = nullptr;
};
