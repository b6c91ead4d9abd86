import QtQuick
import Talvoranex.Design

// A soft shadow behind a rounded fill of the same shape: a pre-blurred
// nine-patch, drawn by every renderer, the software one included. The fill
// in front of it hides its solid middle.
ShadowNinePatch {
    property alias shadowColor: shadow.color
    property alias radius: shadow.cornerRadius

    id: shadow
}
