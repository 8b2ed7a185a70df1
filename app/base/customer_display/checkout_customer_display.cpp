/*
 * Hands every published payload to the bridge it owns and, beside that, compares serialised text
 * to decide whether its own copy and its listeners need updating.
 */
#include "base/customer_display/checkout_customer_display.h"

#include <QUuid>

CheckoutCustomerDisplay::CheckoutCustomerDisplay(CustomerDisplayBridge::Opener opener, QObject *parent)
    : QObject(parent),
      m_bridge(new CustomerDisplayBridge(QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(opener), this))
{
}

void CheckoutCustomerDisplay::publish(const Json &payload)
{
    std::string text = payload.dump();
    // The first publish, or one after close, finds no kept text, so even an empty object is
    // announced.
    if (text != m_lastJson) {
        m_lastJson = std::move(text);
        m_state = payload;
        Q_EMIT stateChanged();
    }
    m_bridge->publish(payload);
}

std::optional<QString> CheckoutCustomerDisplay::openInBrowser()
{
    return m_bridge->open();
}

void CheckoutCustomerDisplay::close()
{
    m_bridge->close();
    m_state = Json::object();
    m_lastJson.reset();
}
