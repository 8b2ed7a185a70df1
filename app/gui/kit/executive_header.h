#pragma once

#include <QWidget>

class QLabel;

// The rounded gradient banner at the top of the appearance page: an eyebrow, a title and a
// description on a navy-to-accent gradient that follows the workspace accent colour.
class ExecutiveHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int CornerRadius = 24;
    static constexpr int Padding = 24;

    ExecutiveHeader(const QString &eyebrow, const QString &title, const QString &description,
                    QWidget *parent = nullptr);

    QString eyebrow() const { return m_eyebrow; }
    QString title() const { return m_title; }
    QString description() const { return m_description; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_eyebrow;
    QString m_title;
    QString m_description;
};
