#pragma once

#include <QWidget>

#include "base/util/json.h"

class Session;

// "Choose your business": one card for each business of the signed-in user; a card opens its
// business through the Session.
class BusinessChooser : public QWidget {
    Q_OBJECT
public:
    explicit BusinessChooser(Session *session, QWidget *parent = nullptr);

private:
    QWidget *card(const Json &business);
    void open(Json business);

    Session *m_session;
};
