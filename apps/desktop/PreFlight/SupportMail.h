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
    Q_INVOKABLE static void compose();
};

}  // namespace tx
