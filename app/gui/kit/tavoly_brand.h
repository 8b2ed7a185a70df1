#pragma once

#include <QColor>

#include "gui/kit/app_theme.h"

// The brand's colours and its fixed light theme, which the sign-in page is always drawn in.
class TavolyBrand {
public:
    static constexpr QRgb Teal = 0xFF00A6A0;
    static constexpr QRgb DeepTeal = 0xFF007E79;
    static constexpr QRgb Navy = 0xFF102A43;
    static constexpr QRgb Amber = 0xFFFFB547;
    static constexpr QRgb Mint = 0xFFE5F6F4;
    static constexpr QRgb Mist = 0xFFF5F8FA;
    static constexpr QRgb BorderGrey = 0xFFE3EBF0;

    // The brand theme, made anew on each call.
    static AppTheme theme();
};
