#include "Design/DesignTokens.h"

#include "Design/BundledFontRegistrar.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tx {

namespace design {

namespace {

struct FaceInfo {
    const char* postScriptName;
    const char* family;
    QFont::Weight weight;
};

FaceInfo faceInfo(Face face) {
    switch (face) {
        case Face::System: return {"", "", QFont::Normal};
        case Face::JakartaRegular: return {"PlusJakartaSans-Regular", "Plus Jakarta Sans", QFont::Normal};
        case Face::JakartaMedium: return {"PlusJakartaSans-Medium", "Plus Jakarta Sans", QFont::Medium};
        case Face::JakartaSemiBold: return {"PlusJakartaSans-SemiBold", "Plus Jakarta Sans", QFont::DemiBold};
        case Face::JakartaBold: return {"PlusJakartaSans-Bold", "Plus Jakarta Sans", QFont::Bold};
        case Face::JakartaExtraBold: return {"PlusJakartaSans-ExtraBold", "Plus Jakarta Sans", QFont::ExtraBold};
        case Face::MonoMedium: return {"JetBrainsMono-Medium", "JetBrains Mono", QFont::Medium};
        case Face::MonoBold: return {"JetBrainsMono-Bold", "JetBrains Mono", QFont::Bold};
    }
    return {"", "", QFont::Normal};
}

}  // namespace

// QFont takes whole pixel sizes only, so a fractional size goes in as points
// at the DPI Qt converts points with (Qt's own rule: 96 under AA_Use96Dpi,
// else the primary screen's logical DPI), which gives back the exact pixels
// whatever DPI the desktop runs at.
void setPixelSize(QFont& font, double size) {
    if (size == std::floor(size)) {
        font.setPixelSize(int(size));
        return;
    }
    double dpi = 96;
    if (!QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) dpi = qRound(screen->logicalDotsPerInchY());
    }
    font.setPointSizeF(size * 72.0 / dpi);
}

QString faceName(Face face) { return QString::fromLatin1(faceInfo(face).postScriptName); }

QFont makeFont(const FontSpec& spec) {
    QFont font;
    if (spec.face == Face::System) {
        // The application's font: the bundled body face once the application
        // has made it so, never a face of the machine's.
        font = QGuiApplication::font();
        font.setWeight(QFont::Normal);
    } else {
        BundledFontRegistrar::registered();
        const FaceInfo info = faceInfo(spec.face);
        font = QFont(QString::fromLatin1(info.family));
        font.setWeight(info.weight);
    }
    setPixelSize(font, spec.size);
    // Qt 6.4 has no OpenType feature switch: equal-width digits come from a
    // copy of the face with the tabular figures as its default digits.
    // JetBrains Mono's digits are equal-width already.
    if (spec.modifier == FontModifier::MonospacedDigits) font = TalvoranexFonts::monospacedDigits(font);
    if (spec.modifier == FontModifier::Italic) font.setItalic(true);
    return font;
}

}  // namespace design

namespace TalvoranexFonts {

QFont monospacedDigits(const QFont& font) {
    QFont copy = font;
    if (copy.family() == QLatin1String("Plus Jakarta Sans")) copy.setFamily(QStringLiteral("Plus Jakarta Sans Tabular"));
    return copy;
}

QFont jakarta(double size, JakartaWeight weight) {
    static constexpr design::Face faces[] = {design::Face::JakartaRegular, design::Face::JakartaMedium,
                                             design::Face::JakartaSemiBold, design::Face::JakartaBold,
                                             design::Face::JakartaExtraBold};
    return design::makeFont({faces[int(weight)], size, design::FontModifier::Plain});
}

#define TX_DEFINE_FONT(name, face, size, modifier)              \
    const QFont& name() {                                       \
        static const QFont font = design::makeFont(name##Spec); \
        return font;                                            \
    }
TX_FONT_TOKENS(TX_DEFINE_FONT)
#undef TX_DEFINE_FONT

}  // namespace TalvoranexFonts

}  // namespace tx
