#pragma once

#include <QFrame>
#include <QString>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

// The status card of an M-Pesa prompt: a symbol, title and text chosen by the attempt's state,
// drawn on a light tint of the state's colour, and the M-Pesa receipt number when there is one
// (selectable, for copying). Screen readers hear each change, as from a live region; a change
// of state fades the card in over 200 ms.
class DarajaPaymentStatus : public QFrame {
    Q_OBJECT
public:
    explicit DarajaPaymentStatus(QWidget *parent = nullptr);

    void showStatus(const QString &state, const QString &message, const QString &receipt);

    QString title() const;
    QString text() const;
    QString receiptLine() const;

private:
    QLabel *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_receipt = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QPropertyAnimation *m_animation = nullptr;
    QString m_state = QStringLiteral("\x01");  // nothing shown yet
};
