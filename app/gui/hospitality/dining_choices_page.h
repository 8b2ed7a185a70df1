#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/json.h"

class Api;
class DeskListView;
class DiningChoices;
class QPushButton;
class QToolButton;
class Session;

// "Menu choices & extras": every choice group of the business, available or not, each with
// "Edit / disable", and "Add choice group". Shown over the tables desk as a full page; its back
// control asks the desk to come back (and reload).
class DiningChoicesPage : public QWidget {
    Q_OBJECT
public:
    DiningChoicesPage(std::shared_ptr<Api> api, Session *session, QWidget *parent = nullptr);

    DiningChoices &choices() const { return *m_choices; }
    DeskListView *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QToolButton *backButton() const { return m_back; }

    // The editor for a group, or a new one; the page reloads once it closed in any way.
    QCoro::Task<> edit(std::optional<Json> group);

Q_SIGNALS:
    void backRequested();

private:
    void redraw();

    DiningChoices *m_choices;
    QToolButton *m_back;
    QPushButton *m_add;
    QToolButton *m_refresh;
    DeskListView *m_list;
};
