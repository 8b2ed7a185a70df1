#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

// A titled section of the finance views: a rounded, bordered surface; the title and an optional
// text button at the two ends of the header (under each other when the line is too narrow), the
// subtitle in small muted type, then the body across the panel's width.
class FinancePanel : public QFrame {
    Q_OBJECT
public:
    // action: the button's text; empty for none. The panel owns the body.
    FinancePanel(const QString &title, const QString &subtitle, QWidget *body, const QString &action = QString(),
                 QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QPushButton *actionButton() const { return m_action; }
    QWidget *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_action = nullptr;
    QWidget *m_body;
};
