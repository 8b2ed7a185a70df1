#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "base/customer_display/customer_display_bridge.h"
#include "base/util/json.h"

// The till's side of the customer display, one per till page with its own random key. Every
// publish refreshes the loopback server (which keeps the browser page connected while the cart
// stands still); the in-application page redraws only when the cart's text changed.
class CheckoutCustomerDisplay : public QObject {
    Q_OBJECT
public:
    explicit CheckoutCustomerDisplay(CustomerDisplayBridge::Opener opener, QObject *parent = nullptr);

    const Json &state() const { return m_state; }
    CustomerDisplayBridge &bridge() const { return *m_bridge; }

    void publish(const Json &payload);
    // The browser page's address once the server runs and the browser was started; nothing once
    // closed. Throws AppError as the bridge's open.
    std::optional<QString> openInBrowser();
    void close();

Q_SIGNALS:
    void stateChanged();

private:
    CustomerDisplayBridge *m_bridge = nullptr;
    Json m_state = Json::object();
    std::optional<std::string> m_lastJson;
};
