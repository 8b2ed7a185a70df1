#pragma once

#include <QDate>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

// The date and time pickers of the back-office forms, each a small dialog over the form that is
// awaited. Each answers nothing when the user cancels.
using DateRange = std::pair<QDate, QDate>;

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate first, QDate last, QDate initial);
QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial);
QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget *context, QDate first, QDate last,
                                                    std::optional<DateRange> initial);

// Test seams: answer in place of the dialogs. Each is given what the dialog would have shown.
namespace date_pickers_seam {
using DateAnswer = std::function<std::optional<QDate>(QDate first, QDate last, QDate initial)>;
using TimeAnswer = std::function<std::optional<QTime>(QTime initial)>;
using RangeAnswer =
    std::function<std::optional<DateRange>(QDate first, QDate last, std::optional<DateRange> initial)>;
void setDateAnswer(DateAnswer answer);
void setTimeAnswer(TimeAnswer answer);
void setRangeAnswer(RangeAnswer answer);
}  // namespace date_pickers_seam
