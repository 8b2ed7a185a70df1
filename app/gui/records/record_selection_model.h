#pragma once

#include <QAbstractListModel>

#include <functional>

#include "base/records/record_selection.h"

// A list model over a RecordSelection: rows are made only when a view asks for them, so a list of
// fifty thousand records opens at once. Each row's texts come from the given functions.
class RecordSelectionModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        SubtitleRole,
        ChosenRole,
    };
    using TextOf = std::function<QString(const Json &record)>;

    explicit RecordSelectionModel(TextOf title, TextOf subtitle = {}, QObject *parent = nullptr);

    // Replaces the rows; a selection that is the same result as the shown one changes nothing.
    void setSelection(const RecordSelection &selection);
    const RecordSelection &selection() const { return m_selection; }
    // The id whose row is drawn as chosen.
    void setChosenId(const QString &id);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    TextOf m_title;
    TextOf m_subtitle;
    RecordSelection m_selection;
    QString m_chosenId;
};
