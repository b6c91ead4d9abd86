/*
 * Puts one singleton within reach of every QML view, so that the texts and layout rules of the
 * home screen are worked out in C++. Its methods are const and emit nothing: a view passes in the
 * model, status or date, and gets back a string, number, map or list of rows to show.
 */
#pragma once

#include "Home/CaptureTargetViewModel.h"
#include "Home/HomeViewModel.h"
#include "Home/ScriptSelectionViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

namespace tx {

// The home views' texts and rules, for QML: thin calls into hometext over
// the models' state. A null `now` means the current date.
class HomeTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString noSoundServerText READ noSoundServerText CONSTANT)
public:
    using QObject::QObject;

    // Constant, so QML reads it without a change signal.
    QString noSoundServerText() const;

    // `now` is a QVariant so that QML can hand over null as well as a date.
    Q_INVOKABLE QString greeting(const QString& greetingName, const QVariant& now) const;
    Q_INVOKABLE QString dateLine(const QVariant& now) const;
    Q_INVOKABLE QVariantMap banner(const QVariantMap& bannerState) const;
    Q_INVOKABLE bool isStacked(double viewportWidth) const;
    Q_INVOKABLE double railWidth(double viewportWidth) const;
    Q_INVOKABLE bool startSectionPinned(double top, double height, double viewportHeight) const;
    Q_INVOKABLE QString pillHeadline(const QString& status) const;
    // A binding that calls this isn't run again just because the model's state changed; it must
    // also read a notifying property, such as credits.
    Q_INVOKABLE QString pillCreditsText(tx::HomeViewModel* model) const;
    // The argument types carry their namespace because moc records type names as written.
    Q_INVOKABLE QString pillAccessibilityLabel(const QString& status, tx::HomeViewModel* model) const;
    Q_INVOKABLE QString serverDetail(tx::HomeViewModel* model) const;
    Q_INVOKABLE QString creditsLineDetail(tx::HomeViewModel* model) const;
    Q_INVOKABLE QString callAppDetail(tx::CaptureTargetViewModel* capture) const;
    Q_INVOKABLE QString passedText(const QVariant& passedAt, const QVariant& now) const;
    Q_INVOKABLE QVariantMap blockCaption(const QVariantMap& block) const;
    Q_INVOKABLE QVariantList recentCallRows(tx::HomeViewModel* model, const QVariant& now) const;
    Q_INVOKABLE QString recentCallsCountText(int count) const;
    Q_INVOKABLE QVariantList appointmentRows(tx::HomeViewModel* model, const QVariant& now) const;
    Q_INVOKABLE QString appointmentCountText(int count) const;
    // {label, subtitle, caption, items: [{id, title, enabled, selected}]}
    Q_INVOKABLE QVariantMap scriptRow(tx::ScriptSelectionViewModel* scripts) const;
    // {value, subtitle, tag, tagKind, accessibilityValue, caption}
    Q_INVOKABLE QVariantMap captureRow(tx::CaptureTargetViewModel* capture) const;
};

}  // namespace tx
