#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/util/compact_list.h"
#include "base/checkout/worker_built.h"

// The till's product search over the cached catalogue. The till redraws on every change of the
// Session and on keystrokes in the payment fields, so the answer is kept and recomputed only
// when the product list is replaced by another one or the search text changes. The search
// lines of a list are built once, for a big catalogue on a worker (meanwhile the search finds
// nothing and indexing() is true; the owner hears when they are ready). A text that extends the
// previous one searches only the products the previous text found.
class TillSearch {
public:
    TillSearch();

    // Called on the user-interface thread when the search lines of a new list are ready.
    void setOnReady(std::function<void()> ready) { m_index.setOnReady(std::move(ready)); }

    // Indexes into products of every product that is not archived and whose search line (name,
    // SKU, barcode and style code, lower-cased) contains the lower-cased text, in list order.
    // An empty text finds every product that is not archived. The answer stays valid until the
    // next call.
    const std::vector<qsizetype> &matching(const CompactList &products, const QString &text);
    // The search lines of the list last asked for are still being built.
    bool indexing() const { return m_index.busy(); }

    // How many times the search lines were built (for tests of the caching).
    int indexBuilds() const { return m_index.builds(); }

    // The search lines of a list: every product's line, lower-cased UTF-8, one after the other
    // with a line break after each (archived products have an empty line).
    struct Lines {
        std::string text;
        std::vector<std::uint32_t> starts;  // one per product, and the end of the text
        std::vector<qsizetype> active;  // products that are not archived
    };
    static Lines linesOf(const CompactList &products);

private:
    WorkerBuilt<Lines> m_index;
    int m_searchedSerial = -1;  // the lines m_result was found in
    bool m_searched = false;
    std::string m_text;  // lower-cased text of m_result
    std::vector<qsizetype> m_result;
};
