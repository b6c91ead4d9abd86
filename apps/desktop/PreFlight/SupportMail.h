#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUrl>

namespace tx {

// "Contact support": a new mail to the build's support address (TXSupportEmail).
class SupportMail : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static QUrl mailURL();
    Q_INVOKABLE static QString address();
    // False when the address is set but nothing on this desktop opens a mail.
    Q_INVOKABLE static bool compose();
    Q_INVOKABLE static void copyAddress();
};

}  // namespace tx
