#include "Design/TokenSingletons.h"

namespace tx::design {

QFont FontTokens::jakarta(double size, JakartaWeight weight) const {
    return TalvoranexFonts::jakarta(size, TalvoranexFonts::JakartaWeight(int(weight)));
}

QFont FontTokens::tracked(const QFont& font, double tracking) const {
    QFont copy = font;
    copy.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return copy;
}

QFont FontTokens::monospacedDigits(const QFont& font) const { return TalvoranexFonts::monospacedDigits(font); }

}  // namespace tx::design
