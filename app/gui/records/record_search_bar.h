#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;

// The search field of the back-office lists: a labelled one-line field with a search sign at its
// start and, while it holds text, a clear button ("Clear search") at its end. Every edit reports
// the whole text, untrimmed; clearing reports the empty text.
class RecordSearchBar : public QWidget {
    Q_OBJECT
public:
    RecordSearchBar(const QString &label, std::function<void(const QString &)> onChanged,
                    QWidget *parent = nullptr);

    QString text() const;
    QLineEdit *field() const { return m_field; }
    QLabel *labelWidget() const { return m_label; }
    QAction *clearAction() const { return m_clear; }
    // Empties the field and reports the empty text, as the clear button does.
    void clear();

private:
    void edited(const QString &text);

    QLabel *m_label = nullptr;
    QLineEdit *m_field = nullptr;
    QAction *m_clear = nullptr;
    std::function<void(const QString &)> m_onChanged;
};
