#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// A server-made PDF handed to the platform's print service: the print dialog (the PDF drawn
// onto the chosen printer at the size of its own first page, A4 when unreadable) or the share
// operation (on a desktop, a save dialog). The name is made safe for a file system first. Each
// answers whether the user went through with it; failures of the service are raised.
QCoro::Task<bool> printDocument(QWidget *parent, QByteArray pdf, QString name);
QCoro::Task<bool> shareDocument(QWidget *parent, QByteArray pdf, QString fileName);
