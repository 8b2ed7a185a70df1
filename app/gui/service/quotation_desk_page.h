#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/service/quotation_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class FilterChip;
class QLineEdit;
class QPushButton;

// "Quotations": customer quotations page by page, acceptance and cancellation, the quotation PDF
// and conversion at the till. The model (QuotationDesk) holds the list; this page draws it.
class QuotationDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit QuotationDeskPage(const PageContext &context, QWidget *parent = nullptr);
    ~QuotationDeskPage() override;

    QuotationDesk *desk() const { return m_desk; }
    QPushButton *createButton() const { return m_create; }
    FilterChip *activeChip() const { return m_active; }
    QPushButton *refreshButton() const { return m_refresh; }
    QLineEdit *searchField() const { return m_search; }
    DeskListView *list() const { return m_list; }

    QCoro::Task<> create();
    QCoro::Task<> changeState(Json quotation, QString status);
    QCoro::Task<> printQuotation(Json quotation);
    void convert(const Json &quotation);

private:
    void redraw();
    QWidget *card(const Json &quotation);

    PageContext m_context;
    QuotationDesk *m_desk = nullptr;
    QPushButton *m_create = nullptr;
    FilterChip *m_active = nullptr;
    QPushButton *m_refresh = nullptr;
    QLineEdit *m_search = nullptr;
    DeskListView *m_list = nullptr;
};
