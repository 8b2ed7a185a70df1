#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// Hands a server-made A4 PDF to the print dialog under its document name. Answers whether a job
// was sent; throws AppError when no print service is registered.
QCoro::Task<bool> printDeskDocument(QWidget *parent, QByteArray pdf, QString name);
