#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

#include "base/util/json.h"

class Session;

// "Choose your business": one card for each business of the signed-in user; a card opens its
// business through the Session. One choice runs at a time: a double click or a press on another
// card while a business opens is ignored. The first card takes the focus when the chooser is
// shown, so Enter opens it straight away.
class BusinessChooser : public QWidget {
    Q_OBJECT
public:
    // What a press does with its business; by default Session::choose. Tests replace it.
    using ChooseAction = std::function<QCoro::Task<>(Json business)>;

    explicit BusinessChooser(Session *session, QWidget *parent = nullptr);

    void setChooseAction(ChooseAction action) { m_choose = std::move(action); }
    bool choosing() const { return m_choosing; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *card(const Json &business);
    QCoro::Task<> open(Json business);

    Session *m_session;
    ChooseAction m_choose;
    QWidget *m_firstCard = nullptr;
    bool m_choosing = false;
};
