/*
 * Walks a window's visible item tree and checks the font each non-empty text item really resolves
 * to. Strays are collected across the whole walk, so one failure names them all.
 */
#pragma once

#include <QFontInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace tx::test {

// Whether every text a window shows (its open menus and pop-ups included)
// resolves to a family of the application's bundle, not a system font.
inline ::testing::AssertionResult showsOnlyBundledFonts(QQuickWindow* window) {
    static const QStringList bundled{"Plus Jakarta Sans", "JetBrains Mono", "Material Icons"};
    QStringList strays;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // Returns before the children are visited, so a hidden or fully transparent item hides its
        // whole subtree from the check.
        if (!item->isVisible() || item->opacity() <= 0) return;
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
        if (isText && !item->property("text").toString().isEmpty()) {
            // QFontInfo reports the family actually matched, where QFont would repeat the one
            // requested and miss a fallback.
            const QString family = QFontInfo(item->property("font").value<QFont>()).family();
            // A prefix match, so a family such as "Material Icons Outlined" also passes.
            if (std::none_of(bundled.cbegin(), bundled.cend(), [&](const QString& b) { return family.startsWith(b); }))
                strays << QStringLiteral("\"%1\" in %2").arg(item->property("text").toString().left(40), family);
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(window->contentItem());
    if (strays.isEmpty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "text outside the bundled fonts: " << strays.join(", ").toStdString();
}

}  // namespace tx::test
