// What Qt's bridge to the desktop's accessibility bus leaves untold: an object's visible state.
#pragma once

class QAccessibleInterface;

// Qt's bridge to the accessibility bus (AT-SPI) tells the bus of a change of showing, from ObjectShow
// and ObjectHide, but never of a change of visible, and it answers a reader's question for the state
// of an offscreen object with neither. A reader that keeps the states it has read (Orca, through
// libatspi's cache) and met an object while it lay out of view would hold it as not visible for good
// once it shows, and it speaks nothing it holds so. To be called after each ObjectShow or ObjectHide
// about iface: tells the bus the visible state that iface reports (an object scrolled out of view is
// still visible, only not showing), on the bridge's own connection, as the bridge tells its own state
// changes. Does nothing while no bridge is connected.
void AnnounceVisibleState(QAccessibleInterface* iface);
