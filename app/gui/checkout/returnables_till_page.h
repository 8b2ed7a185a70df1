#pragma once

#include <QWidget>

class QPushButton;

// "Containers and refundable deposits", opened from the till over the whole page: the
// returnable containers desk, with a way back to the till, which is left exactly as it was.
// The desk itself is not part of this build yet, so the page says so.
class ReturnablesTillPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Containers and refundable deposits";

    explicit ReturnablesTillPage(QWidget *parent = nullptr);

    QPushButton *backButton() const { return m_back; }

Q_SIGNALS:
    void closed();

private:
    QPushButton *m_back = nullptr;
};
