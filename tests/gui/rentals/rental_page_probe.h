#pragma once

// The rentals and containers page tests use the desk page tests' helpers.
#include "support/gui/desk_probe.h"

namespace rental_probe = desk_probe;
