#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/service/quotation_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QLineEdit;
class QPushButton;

// "Quotations": customer quotations page by page, acceptance and cancellation, the quotation PDF
// and conversion at the till. The model (QuotationDesk) holds the list; this page draws it.
class QuotationDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit QuotationDeskPage(const PageContext &context, QWidget *parent = nullptr);
    ~QuotationDeskPage() override;

    const std::shared_ptr<QuotationDesk> &desk() const { return m_desk; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *activeChip() const { return m_active; }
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
    std::shared_ptr<QuotationDesk> m_desk;
    QPushButton *m_create = nullptr;
    QPushButton *m_active = nullptr;
    QPushButton *m_refresh = nullptr;
    QLineEdit *m_search = nullptr;
    DeskListView *m_list = nullptr;
};
