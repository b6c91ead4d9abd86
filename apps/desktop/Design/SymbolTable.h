#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tx::design {

// The system symbol names the screens use ("checkmark.circle.fill",
// "gearshape", …), each drawn as one glyph of the bundled Material Icons font.
std::optional<char16_t> symbolGlyph(QStringView name);
QStringList symbolNames();
QString symbolFontFamily();

// The symbol table for QML; SymbolIcon draws with it.
class SymbolGlyphs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT FINAL)

public:
    using QObject::QObject;
    QString fontFamily() const;
    // The glyph text of a symbol name; empty for an unknown name.
    Q_INVOKABLE QString glyph(const QString& name) const;
};

}  // namespace tx::design
