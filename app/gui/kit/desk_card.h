#pragma once

#include <QFrame>
#include <QString>

class FlowLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One record of a desk's list: a bold title, lines of text and a wrapping row of actions.
// Every line is exposed to screen readers as text.
class DeskCard : public QFrame {
    Q_OBJECT
public:
    enum class Tone { Normal, Muted, Small };

    explicit DeskCard(const QString &title, QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    QLabel *addLine(const QString &text, Tone tone = Tone::Normal);
    // Adds an action button: "filled", "outlined" or "text" (the theme's button variants).
    QPushButton *addAction(const QString &text, const char *variant = "outlined");
    // The card in the error-container colour (records that need attention first).
    void setAttention(bool attention);

private:
    QVBoxLayout *m_column;
    QLabel *m_title;
    FlowLayout *m_actions = nullptr;
};
