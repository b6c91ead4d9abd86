/*
 * Holds the font helpers QML calls on the token singleton; those that alter a font work on a copy,
 * leaving the token as it was.
 */
#include "Design/TokenSingletons.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace tx::design {

QFont FontTokens::jakarta(double size, JakartaWeight weight) const {
    // Converted by number, so both enumerations must list the weights in the same order.
    return TalvoranexFonts::jakarta(size, TalvoranexFonts::JakartaWeight(int(weight)));
}

QFont FontTokens::tracked(const QFont& font, double tracking) const {
    QFont copy = font;
    copy.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return copy;
}

double FontTokens::advanceWidth(const QFont& font, const QString& text) const { return QFontMetricsF(font).horizontalAdvance(text); }

QFont FontTokens::monospacedDigits(const QFont& font) const { return TalvoranexFonts::monospacedDigits(font); }

QFont FontTokens::scaled(const QFont& font, double factor) const {
    QFont copy = font;
    // At least 1, as Qt refuses a pixel size of zero; 13 pixels at 0.9 give 11.7, hence 11.
    copy.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * factor))));
    return copy;
}

}  // namespace tx::design
