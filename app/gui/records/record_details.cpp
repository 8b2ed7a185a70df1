/*
 * Turns one JSON record into a column of widgets. The constructor keeps the record and calls
 * build(), which walks the keys once, skips those that hidden() rules out and picks a layout by
 * the type of the value. Maps, alone or inside a list, become child views of the same class, so
 * nesting is handled by recursion and each level applies the hiding rules to its own keys.
 */
#include "gui/records/record_details.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/records/record_format.h"
#include "gui/kit/apply_theme.h"

namespace {

bool hidden(const Json &record, const std::string &key, const Json &value)
{
    static const QStringList always = {QStringLiteral("id"), QStringLiteral("business"), QStringLiteral("payload_hash"),
                                       QStringLiteral("token_hash")};
    if (always.contains(json::toQString(key)) || isRecordIdentifier(value))
        return true;
    // A key is dropped when its readable twin stands beside it: with "supplier" and
    // "supplier_name" in one record, only the second is shown.
    if (record.contains(key + "_name"))
        return true;
    // "branches" needs its own test because its twin is "branch_names", which the "_name" suffix
    // above would not find.
    return key == "branches" && record.contains("branch_names");
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(0, 8, 0, 2);
    return label;
}

}  // namespace

RecordDetails::RecordDetails(Json record, QWidget *parent) : QWidget(parent), m_record(std::move(record))
{
    build();
}

void RecordDetails::build()
{
    const AppTheme theme = themeOf(parentWidget() ? parentWidget() : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // A value that is not a map has no keys to walk, so the view stays empty.
    if (!m_record.is_object())
        return;
    for (const auto &[key, value] : m_record.items()) {
        if (hidden(m_record, key, value))
            continue;
        const QString name = json::toQString(key);
        const QString label = recordLabel(name);
        if (value.is_array()) {
            column->addWidget(heading(label, this));
            if (value.empty())
                column->addWidget(new QLabel(QStringLiteral("None"), this));
            for (const Json &element : value) {
                if (element.is_object()) {
                    auto *panel = new QFrame(this);
                    panel->setObjectName(QStringLiteral("record-details-panel"));
                    // QLabel derives from QFrame, so a bare QFrame rule would also shade the
                    // labels inside; the object name limits the rule to panels.
                    panel->setStyleSheet(QStringLiteral("QFrame#record-details-panel { background: %1; border-radius: 10px; }")
                                             .arg(withOpacity(theme.text, 0.05).name(QColor::HexArgb)));
                    auto *inside = new QVBoxLayout(panel);
                    inside->setContentsMargins(10, 8, 10, 8);
                    inside->addWidget(new RecordDetails(element, panel));
                    column->addWidget(panel);
                } else if (!isRecordIdentifier(element)) {
                    // Elements have no key of their own, so each is formatted under the key of the
                    // list.
                    auto *item = new QLabel(recordValue(name, element), this);
                    item->setWordWrap(true);
                    item->setTextInteractionFlags(Qt::TextSelectableByMouse);
                    column->addWidget(item);
                }
            }
        } else if (value.is_object()) {
            column->addWidget(heading(label, this));
            column->addWidget(new RecordDetails(value, this));
        } else {
            auto *row = new QWidget(this);
            auto *grid = new QGridLayout(row);
            grid->setContentsMargins(0, 2, 0, 2);
            // The buddy set below makes QLabel read "&" as a shortcut mark; doubling it keeps
            // "R&D" looking like "R&D". The work is done on a copy because the accessible name
            // needs the plain label.
            auto *caption = new QLabel(QString(label).replace(QLatin1Char('&'), QLatin1String("&&")), row);
            caption->setWordWrap(true);
            QPalette muted = caption->palette();
            muted.setColor(QPalette::WindowText, withOpacity(theme.text, 0.62));
            caption->setPalette(muted);
            auto *shown = new QLabel(recordValue(name, value), row);
            shown->setWordWrap(true);
            shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            shown->setAccessibleName(label);
            caption->setBuddy(shown);
            grid->addWidget(caption, 0, 0, Qt::AlignTop);
            grid->addWidget(shown, 0, 1, Qt::AlignTop);
            grid->setColumnStretch(0, 5);
            grid->setColumnStretch(1, 6);
            column->addWidget(row);
        }
    }
    // Rows keep their height; room left over stays below them.
    column->addStretch(1);
}
