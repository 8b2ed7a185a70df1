#pragma once

#include <QString>

#include <string>
#include <vector>

#include "base/checkout/list_identity.h"
#include "base/util/json.h"

// The till's product search over the cached catalogue. The till redraws on every change of the
// Session and on keystrokes in the payment fields, so the answer is kept and recomputed only
// when the product list is replaced by another one or the search text changes. The search
// lines of a list are built once; a text that extends the previous one searches only the
// products the previous text found.
class TillSearch {
public:
    // Indexes into products of every product that is not archived and whose search line (name,
    // SKU, barcode and style code, lower-cased) contains the lower-cased text, in list order.
    // An empty text finds every product that is not archived. The answer stays valid until the
    // next call.
    const std::vector<qsizetype> &matching(const Json &products, const QString &text);

    // How many times the search lines were built (for tests of the caching).
    int indexBuilds() const { return m_indexBuilds; }

private:
    void buildIndex(const Json &products);

    ListIdentity m_indexed;
    // Lower-cased UTF-8: the lines of a large catalogue are built and searched many times
    // faster as bytes than as QString, and lower-casing ASCII needs no Unicode tables.
    std::vector<std::string> m_lines;
    std::vector<qsizetype> m_active;  // products that are not archived

    bool m_searched = false;
    std::string m_text;  // lower-cased text of m_result
    std::vector<qsizetype> m_result;
    int m_indexBuilds = 0;
};
