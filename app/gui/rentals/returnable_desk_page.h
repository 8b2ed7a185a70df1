#pragma once

#include <QWidget>

#include "gui/kit/deferred_redraw.h"

#include "base/rentals/returnable_desk.h"

class DeskHeader;
class DeskListView;
class QLineEdit;
class QPushButton;

// "Returnable containers": customers' custody loans (searched by customer or reference) or the
// container pools, with the actions each loan's status and the user's role allow, each a
// business action form. Shown from the side navigation and, inside the till, under the till's
// own title bar.
class ReturnableDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit ReturnableDeskPage(ReturnableDesk::Inputs inputs, QWidget *parent = nullptr);

    ReturnableDesk &desk() const { return *m_desk; }
    DeskListView *listView() const { return m_view; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *headerButton(const QString &label) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    QWidget *poolCard(const Json &pool);
    QWidget *custodyCard(const Json &loan);

    ReturnableDesk *m_desk;
    DeskHeader *m_header;
    QPushButton *m_custodyView;
    QPushButton *m_poolsView;
    QPushButton *m_refresh;
    QPushButton *m_reserve;
    QPushButton *m_register;
    QWidget *m_searchRow;
    QLineEdit *m_search;
    DeskListView *m_view;
    bool m_started = false;
    DeferredRedraw m_redraw{this, [this] { redraw(); }};
};
