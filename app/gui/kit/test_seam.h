#pragma once

#include <utility>

// The one shape of a test seam: a function a test installs to answer in place of a dialog (or of
// anything else a headless test cannot click through). One per seam, for the whole process; an
// empty function, the default, lets the real dialog run, and a test restores it by setting an
// empty function again.
template <typename Function>
class TestSeam {
public:
    void set(Function function) { m_function = std::move(function); }
    // Whether a test answers.
    explicit operator bool() const { return static_cast<bool>(m_function); }
    template <typename... Args>
    decltype(auto) operator()(Args &&...args) const
    {
        return m_function(std::forward<Args>(args)...);
    }

private:
    Function m_function;
};
