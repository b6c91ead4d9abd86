#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace tx {

// Text rules of the sign-in code entries. A character is a user-perceived
// character (an extended grapheme cluster).
class SignInCodeFilter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int codeLength READ codeLength CONSTANT)
public:
    static constexpr int kCodeLength = 6;

    using QObject::QObject;
    int codeLength() const { return kCodeLength; }

    // The characters whose first code point has a Unicode numeric type, in
    // their order, at most six of them.
    Q_INVOKABLE static QString sanitized(const QString& text);
    // A backup code as typed: letters, digits and hyphens only.
    Q_INVOKABLE static QString sanitizedBackupCode(const QString& text);
    // The number of user-perceived characters.
    Q_INVOKABLE static int length(const QString& text);
    // The first `count` user-perceived characters.
    Q_INVOKABLE static QString prefix(const QString& text, int count);
    // The i-th user-perceived character, empty past the end.
    Q_INVOKABLE static QString characterAt(const QString& text, int index);
};

}  // namespace tx
