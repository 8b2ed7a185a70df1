#pragma once

#include <QWidget>

#include "base/catalogue/restocking.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QComboBox;
class QLabel;
class QPushButton;

// "Restocking": what to buy at or below the reorder levels, by branch and target, with the
// buying list copied as text.
class RestockingPage : public QWidget {
    Q_OBJECT
public:
    explicit RestockingPage(const PageContext &context, QWidget *parent = nullptr);

    Restocking &model() { return *m_model; }
    QComboBox *branchChoice() const { return m_branch; }
    QComboBox *targetChoice() const { return m_target; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *copyButton() const { return m_copy; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *missingLabel() const { return m_missing; }
    QLabel *refreshedLabel() const { return m_refreshed; }
    DeskListView *listView() const { return m_list; }

    // "Copy buying list": the text of the shown recommendations to the clipboard.
    void copy();

private:
    void redraw();

    Restocking *m_model = nullptr;
    QComboBox *m_branch = nullptr;
    QComboBox *m_target = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_copy = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_missing = nullptr;
    QLabel *m_refreshed = nullptr;
    DeskListView *m_list = nullptr;
};
