#pragma once

// Registers the interface fonts (DejaVu Sans regular and bold, from the assets folder) with the
// application once; answers whether both could be read. The icon font is registered by
// IconFont.
bool registerInterfaceFonts();
