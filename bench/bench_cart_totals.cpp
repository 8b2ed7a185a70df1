// How long the till takes to total a large cart. The total is recomputed on every redraw of the
// till (each keystroke in a payment field), so 500 lines must stay well under a frame.
#include <benchmark/benchmark.h>

#include "base/checkout/cart.h"

namespace {

Cart largeCart(int lines)
{
    Cart cart;
    for (int i = 0; i < lines; ++i) {
        CartLine line;
        line.name = QStringLiteral("Item %1").arg(i);
        // quantities with up to 4 places, prices with up to 3, a mix of tax rules
        line.quantity = Decimal(Decimal::Integer(1 + i % 7) * 10000 + i % 9999, 4);
        line.price = Decimal(Decimal::Integer(1999 + 37 * i), 3);
        line.taxRate = Decimal(i % 3 == 0 ? 0 : 16);
        line.taxInclusive = i % 2 == 0;
        cart.put(QStringLiteral("p%1").arg(i), line);
    }
    return cart;
}

void cartTotal(benchmark::State &state)
{
    const Cart cart = largeCart(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cart.total());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(cartTotal)->Arg(500)->Unit(benchmark::kMicrosecond);

// The total with its amount before tax, as the customer display needs it after every redraw.
void cartTotalsWithNet(benchmark::State &state)
{
    const Cart cart = largeCart(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cart.totals());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(cartTotalsWithNet)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
