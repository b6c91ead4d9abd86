import QtQuick
import Talvoranex.Design

// A soft shadow of a rounded shape, as an item of its own placed behind the
// shape's fill.
ShadowNinePatch {
    property alias blurRadius: shadow.blur
    // The colour of the fill in front; the pre-blurred shadow needs none of it.
    property color fillColor: "white"

    id: shadow
}
