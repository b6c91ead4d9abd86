import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design

// Hour and minute of a date, each an editable field with up and down steps
// (the arrow keys step them too).
RowLayout {
    id: root
    property date when
    signal edited(date value)

    spacing: 2

    function withTime(hours, minutes) {
        const next = new Date(root.when.getTime())
        next.setHours(hours, minutes, next.getSeconds(), 0)
        return next
    }

    component Stepper: SpinBox {
        id: stepper
        implicitWidth: 84
        editable: true
        wrap: true
        textFromValue: (value) => (value < 10 ? "0" : "") + value
        valueFromText: (text) => Number.fromLocaleString(Qt.locale("C"), text)
        font: TalvoranexFonts.jakarta(13, TalvoranexFonts.Medium)
        palette.highlight: TalvoranexColors.warmChrome
        WarmFocusRing { showing: stepper.activeFocus }
    }

    Stepper {
        objectName: "hourStepper"
        from: 0; to: 23
        value: root.when.getHours()
        Accessible.name: "Hour"
        onValueModified: root.edited(root.withTime(value, root.when.getMinutes()))
    }
    TxText { text: ":"; font: TalvoranexFonts.jakarta(13, TalvoranexFonts.Medium); color: TalvoranexColors.warmInk }
    Stepper {
        objectName: "minuteStepper"
        from: 0; to: 59
        value: root.when.getMinutes()
        Accessible.name: "Minute"
        onValueModified: root.edited(root.withTime(root.when.getHours(), value))
    }
}
