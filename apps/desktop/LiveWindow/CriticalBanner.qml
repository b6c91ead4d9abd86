import QtQuick

// The move card's warning while the customer's attention drops.
SlimBanner {
    iconName: "exclamationmark.triangle"
    message: "You're losing them — attention dropping. Win it back before you continue."
    tint: "danger"
}
