#pragma once

#include <QString>

#include <memory>
#include <optional>

class Api;

// What a desk's request was started for: the Api of the sign-in, the business chosen then, and
// whether the desk is still on screen. A desk model asks current() after every wait and drops
// the result when the user left the page or switched business meanwhile.
class DeskScope {
public:
    explicit DeskScope(std::shared_ptr<Api> api);

    const std::shared_ptr<Api> &api() const { return m_api; }
    // Still shown and still the business it was opened for.
    bool current() const;
    // The page went away: nothing more is applied.
    void close() { m_open = false; }

private:
    std::shared_ptr<Api> m_api;
    std::optional<QString> m_business;
    bool m_open = true;
};
