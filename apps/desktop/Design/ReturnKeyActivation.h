#pragma once

#include <QObject>

class QCoreApplication;

namespace tx {

// Qt Quick's buttons answer only Space; on this desktop Return and Enter
// activate the focused button too. Filters the application's key events and
// hands a button each Return or Enter as the Space its own handling knows, so
// pressing, releasing, auto-repeat and checkable buttons behave as with Space.
class ReturnKeyActivation : public QObject {
    Q_OBJECT
public:
    // Once per application; later calls change nothing.
    static void install(QCoreApplication& application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace tx
