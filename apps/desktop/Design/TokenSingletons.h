#pragma once

// The design tokens as QML singletons: TalvoranexColors, TalvoranexMetrics
// and TalvoranexFonts read the C++ token table, so QML and C++ never differ.

#include "Design/DesignTokens.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tx::design {

class ColorTokens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TalvoranexColors)
    QML_SINGLETON
#define TX_COLOR_PROPERTY(name, value) Q_PROPERTY(QColor name READ name CONSTANT FINAL)
    TX_COLOR_TOKENS(TX_COLOR_PROPERTY)
#undef TX_COLOR_PROPERTY

public:
    using QObject::QObject;
#define TX_COLOR_GETTER(name, value) \
    QColor name() const { return TalvoranexColors::name.toQColor(); }
    TX_COLOR_TOKENS(TX_COLOR_GETTER)
#undef TX_COLOR_GETTER
};

class MetricTokens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TalvoranexMetrics)
    QML_SINGLETON
#define TX_METRIC_PROPERTY(name, value) Q_PROPERTY(double name READ name CONSTANT FINAL)
    TX_METRIC_TOKENS(TX_METRIC_PROPERTY)
#undef TX_METRIC_PROPERTY

public:
    using QObject::QObject;
#define TX_METRIC_GETTER(name, value) \
    double name() const { return TalvoranexMetrics::name; }
    TX_METRIC_TOKENS(TX_METRIC_GETTER)
#undef TX_METRIC_GETTER
};

// The nested letter-spacing values (TalvoranexFonts.Tracking.suggestedPhrase).
class FontTracking {
    Q_GADGET
    QML_VALUE_TYPE(fontTracking)
    QML_UNCREATABLE("Read it from TalvoranexFonts.Tracking")
    Q_PROPERTY(double suggestedPhrase READ suggestedPhrase CONSTANT FINAL)

public:
    double suggestedPhrase() const { return TalvoranexFonts::Tracking::suggestedPhrase; }
};

class FontTokens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TalvoranexFonts)
    QML_SINGLETON
#define TX_FONT_PROPERTY(name, face, size, modifier) Q_PROPERTY(QFont name READ name CONSTANT FINAL)
    TX_FONT_TOKENS(TX_FONT_PROPERTY)
#undef TX_FONT_PROPERTY
    Q_PROPERTY(double warmSuggestedPhraseSize READ warmSuggestedPhraseSize CONSTANT FINAL)
    Q_PROPERTY(tx::design::FontTracking Tracking READ tracking CONSTANT FINAL)

public:
    // The Plus Jakarta Sans weights, capitalised as QML enumerations must be.
    enum JakartaWeight { Regular, Medium, SemiBold, Bold, ExtraBold };
    Q_ENUM(JakartaWeight)

    using QObject::QObject;
#define TX_FONT_GETTER(name, face, size, modifier) \
    QFont name() const { return TalvoranexFonts::name(); }
    TX_FONT_TOKENS(TX_FONT_GETTER)
#undef TX_FONT_GETTER
    double warmSuggestedPhraseSize() const { return TalvoranexFonts::warmSuggestedPhraseSize; }
    FontTracking tracking() const { return {}; }

    Q_INVOKABLE QFont jakarta(double size, tx::design::FontTokens::JakartaWeight weight) const;
    // A copy of a font with letter spacing in pixels, for views that take a
    // token and a tracking separately.
    Q_INVOKABLE QFont tracked(const QFont& font, double tracking) const;
    // A copy of a font whose digits all have one width, for counters and clocks.
    Q_INVOKABLE QFont monospacedDigits(const QFont& font) const;
    // A copy of a font at `factor` of its pixel size, rounded down: text that
    // shrinks to fit before it is cut.
    Q_INVOKABLE QFont scaled(const QFont& font, double factor) const;
    // How far `text` advances in `font`, as a text item lays it out. Takes
    // the font as an argument so that a binding follows its changes.
    Q_INVOKABLE double advanceWidth(const QFont& font, const QString& text) const;
};

}  // namespace tx::design
