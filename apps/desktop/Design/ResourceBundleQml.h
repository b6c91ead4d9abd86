#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUrl>

namespace tx::design {

// The resource bundle for QML views (the sign-in brand mark, the app mark chip).
class ResourceBundleQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ResourceBundle)
    QML_SINGLETON

public:
    using QObject::QObject;
    // The location of a resource by name and extension; an empty URL when absent.
    Q_INVOKABLE QUrl url(const QString& name, const QString& extension) const;
};

}  // namespace tx::design
